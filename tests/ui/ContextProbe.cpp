// A settings page built into a library of its own, with its own private copy of Dear ImGui.
#include "ContextProbe.h"

#include <imgui.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

int presses = 0;

class ProbePage : public BakkesMod::Plugin::PluginSettingsWindow {
public:
    explicit ProbePage(bool honoursContext) : honoursContext_(honoursContext) {}

    void RenderSettings() override {
        if (!honoursContext_) {
            // Says where this page stands just before its first widget, so that a test can
            // tell that a page without the host's context dies at that widget and no sooner.
            std::fprintf(stderr, "probe page draws its first widget with %s context\n",
                         ImGui::GetCurrentContext() != nullptr ? "a" : "no");
        }
        ImGui::TextUnformatted("Drawn by another copy of Dear ImGui");
        if (!honoursContext_) std::fprintf(stderr, "probe page drew its first widget\n");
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
