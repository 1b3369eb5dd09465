// The plug-in's settings page: one widget per console variable, read afresh every frame.
//
// The page is immediate-mode and keeps no state: each call reads every variable from the
// host, draws its widget, and writes the variable back only in the frame in which the user
// changed the widget. A row whose variable the host does not know is left out whole,
// tooltip included. Dear ImGui draws into the host's context, made current by UseUiContext.
#include <imgui.h>

#include <memory>
#include <string_view>

#include "../Orbwick.h"
#include "../Settings.h"
#include "../host/CVarManagerWrapper.h"
#include "../host/CVarWrapper.h"
#include "../host/GameWrapper.h"

namespace {

// A slider over a float variable. The slider shows three decimals and responds linearly
// (power 1.0 in the host's generation of Dear ImGui); the tooltip is shown literally,
// so a '%' in it is never read as a format directive.
void RenderFloatSetting(CVarManagerWrapper& cvars, std::string_view name, const char* label, float min,
                        float max, const char* tooltip) {
    CVarWrapper cvar = cvars.getCvar(name);
    if (!cvar) {
        return;
    }
    float value = cvar.getFloatValue();
    if (ImGui::SliderFloat(label, &value, min, max, "%.3f", 1.0f)) {
        cvar.setValue(value);
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", tooltip);
    }
}

// The one integer variable: how many touch markers are kept.
void RenderMarkerCountSetting(CVarManagerWrapper& cvars) {
    CVarWrapper cvar = cvars.getCvar(settings::kMaxMarkers);
    if (!cvar) {
        return;
    }
    int value = cvar.getIntValue();
    if (ImGui::SliderInt("Max markers", &value, 1, 10, "%d")) {
        cvar.setValue(value);
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", "Maximum number of touch markers rendered at the same time.");
    }
}

// A colour swatch that opens a picker with an alpha bar. The host holds colours on the
// 0-255 scale and Dear ImGui edits them on 0-1, so the page converts both ways.
void RenderColorSetting(CVarManagerWrapper& cvars, std::string_view name, const char* label) {
    CVarWrapper cvar = cvars.getCvar(name);
    if (!cvar) {
        return;
    }
    const LinearColor stored = cvar.getColorValue();
    float color[4] = {stored.R / 255.0f, stored.G / 255.0f, stored.B / 255.0f, stored.A / 255.0f};
    if (ImGui::ColorEdit4(label, color,
                          ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_AlphaBar)) {
        cvar.setValue(LinearColor{color[0] * 255.0f, color[1] * 255.0f, color[2] * 255.0f,
                                  color[3] * 255.0f});
    }
}

// A checkbox over a bool variable, stored back as 1 or 0. Returns whether the row was
// drawn and is hovered; the caller then shows the row's tooltip. Those tooltips contain
// no '%', so each is handed to SetTooltip as the format text itself, written in place.
bool RenderCheckboxSetting(CVarManagerWrapper& cvars, std::string_view name, const char* label) {
    CVarWrapper cvar = cvars.getCvar(name);
    if (!cvar) {
        return false;
    }
    bool enabled = cvar.getBoolValue();
    if (ImGui::Checkbox(label, &enabled)) {
        cvar.setValue(enabled ? 1 : 0);
    }
    return ImGui::IsItemHovered();
}

}  // namespace

void Orbwick::RenderSettings() {
    CVarManagerWrapper& cvars = *cvarManagerHandle;

    ImGui::TextUnformatted(
        "A plugin to see where to hit the ball to keep it in the air longer and to visualize "
        "your contact points on the ball.");
    ImGui::Separator();

    // The command belongs to the game's side: the page only queues it, and the host runs
    // it on its next game tick. The closure keeps its own copy of the manager handle, so
    // it stays callable even if the plug-in object is released before that tick.
    if (ImGui::Button("Render ring indicator")) {
        gameWrapperHandle->Execute([cvarManager = cvarManagerHandle](GameWrapper*) {
            cvarManager->executeCommand("Initialize", true);
        });
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("Renders the ring on the ball using the current settings.");
    }
    ImGui::Separator();

    ImGui::TextUnformatted("Ring settings");
    ImGui::Indent();
    if (RenderCheckboxSetting(cvars, settings::kRingEnabled, "Enable ring")) {
        ImGui::SetTooltip("Toggle ring rendering on/off.");
    }
    RenderFloatSetting(cvars, settings::kRingSize, "Distance", 10.0f, 80.0f,
                       "Vertical distance from the bottom of the ball. Default: 15.");
    RenderColorSetting(cvars, settings::kRingColor, "Ring color");
    ImGui::Unindent();
    ImGui::Separator();

    ImGui::TextUnformatted("Touch marker settings");
    ImGui::Indent();
    if (RenderCheckboxSetting(cvars, settings::kMarkersEnabled, "Enable hit markers")) {
        ImGui::SetTooltip("Toggle drawing of touch markers on/off.");
    }
    RenderFloatSetting(cvars, settings::kMarkerSize, "Size", 2.0f, 15.0f,
                       "Marker size in pixels. Default: 8.");
    RenderFloatSetting(cvars, settings::kMarkerDuration, "Duration", 0.5f, 5.0f,
                       "Time (in seconds) each marker remains visible. Default: 2.");
    RenderMarkerCountSetting(cvars);
    RenderColorSetting(cvars, settings::kCorrectColor, "Correct hit color");
    RenderColorSetting(cvars, settings::kIncorrectColor, "Incorrect hit color");
    RenderColorSetting(cvars, settings::kResetColor, "Flip reset hit color");
    ImGui::Unindent();
}
