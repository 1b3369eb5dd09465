// Car-ball line: an example plug-in that draws a line from the player's car to the ball,
// with one console variable (car_ball_line_enabled) and a settings page to switch it off.
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Orbwick/host/PluginRecord.h"
#include "Orbwick/host/PluginSettingsWindow.h"

using BakkesMod::Plugin::BakkesModPlugin;
using BakkesMod::Plugin::PluginRecord;
using BakkesMod::Plugin::PluginSettingsWindow;

namespace {

// The plug-in object: the game side (BakkesModPlugin) and the settings side
// (PluginSettingsWindow) in one class, as the host finds both by casting its handle.
class CarBallLine final : public BakkesModPlugin, public PluginSettingsWindow {
public:
    // [game side] The host has filled cvarManagerHandle and gameWrapperHandle by now.
    void onLoad() override {
        enabled_ = cvarManagerHandle->registerCvar("car_ball_line_enabled", "1", "Show the car-ball line",
                                                   true, true, 0.0f, true, 1.0f);
        gameWrapperHandle->RegisterDrawable([this](CanvasWrapper canvas) { Draw(canvas); });
    }
    // [game side] The host removes the drawable and keeps the variable.
    void onUnload() override {}

    // [UI side] Variables may be read and set from either side; the world may not.
    void RenderSettings() override {
        bool on = enabled_.getBoolValue();
        if (ImGui::Checkbox("Draw a line from the car to the ball", &on)) enabled_.setValue(on ? 1 : 0);
    }
    std::string SettingsTitle() override { return "Car-ball line"; }
    // The plug-in's own copy of Dear ImGui draws into the host's context.
    void UseUiContext(uintptr_t context) override {
        ImGui::SetCurrentContext(reinterpret_cast<ImGuiContext*>(context));
    }

private:
    // [game side] Once per rendered frame.
    void Draw(CanvasWrapper canvas) {
        if (!enabled_.getBoolValue() || !gameWrapperHandle->IsInGame()) return;
        CarWrapper car = gameWrapperHandle->GetLocalCar();
        BallWrapper ball = gameWrapperHandle->GetGameEventAsServer().GetBall();
        if (car.IsNull() || ball.IsNull()) return;
        canvas.SetColor({255.0f, 200.0f, 0.0f, 255.0f});
        canvas.DrawLine(canvas.ProjectF(car.GetLocation()), canvas.ProjectF(ball.GetLocation()), 2.0f);
    }

    CVarWrapper enabled_;
};

// The library's one handle to its plug-in object; the host copies it.
std::shared_ptr<BakkesModPlugin> instance;

}  // namespace

// The two entry points the record names; extern "C" keeps their names plain.
extern "C" PLUGIN_API std::shared_ptr<BakkesModPlugin>* getPlugin() {
    if (!instance) instance = std::make_shared<CarBallLine>();
    return &instance;
}

extern "C" PLUGIN_API void deleteMe() { instance.reset(); }

// What the host's loader reads first. extern "C": a namespace-scope const has internal
// linkage in C++ and would not be exported at all.
extern "C" PLUGIN_API const PluginRecord exports = {
    BakkesMod::Plugin::kPluginApiVersion,  // apiVersion
    __FILE__,                              // sourcePath
    "CarBallLine",                         // classId: how scripts name the plug-in
    "Car-ball line",                       // displayName
    "1.0",                                 // versionText
    1,                                     // typeFlags
    &getPlugin,                            // createFn
    &deleteMe,                             // destroyFn
};
