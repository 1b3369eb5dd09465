// A settings page built into a library of its own, with its own private copy of Dear ImGui.
#include "ContextProbe.h"

#include <imgui.h>

#include <cstdint>
#include <string>

namespace {

int presses = 0;

class ProbePage : public BakkesMod::Plugin::PluginSettingsWindow {
public:
    explicit ProbePage(bool honoursContext) : honoursContext_(honoursContext) {}

    void RenderSettings() override {
        ImGui::TextUnformatted("Drawn by another copy of Dear ImGui");
        if (ImGui::Button("Probe button")) {
            ++presses;
        }
    }
    std::string SettingsTitle() override { return "Probe"; }
    void UseUiContext(uintptr_t context) override {
        if (honoursContext_) {
            ImGui::SetCurrentContext(reinterpret_cast<ImGuiContext*>(context));
        }
    }

private:
    bool honoursContext_;
};

}  // namespace

BakkesMod::Plugin::PluginSettingsWindow* ui_probe_create_page(bool honoursContext) {
    return new ProbePage(honoursContext);
}

void* ui_probe_library_context() { return ImGui::GetCurrentContext(); }

int ui_probe_presses() { return presses; }
