// A small settings page compiled into the test: the same kinds of widgets as a plug-in's
// page, over values it holds itself, recording every change a widget reports.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Orbwick/host/PluginSettingsWindow.h"

namespace uitest {

// Draws a fixed list of Dear ImGui widgets that edit the public fields in place, and adds to the
// change list when a widget reports an edit or press. Tests attach the page, run frames through
// the driver, then read the fields and counters directly. The context handed over is only stored
// and counted, not made current, since the page uses the test's own copy of Dear ImGui.
class FakePage : public BakkesMod::Plugin::PluginSettingsWindow {
public:
    // One change a widget reported: its label and the new value as text.
    struct Change {
        std::string label;
        std::string value;
        bool operator==(const Change&) const = default;
    };

    void RenderSettings() override {
        ++renderCalls;
        // The flag is never cleared, so one early frame without a context still shows at the end.
        if (context == 0) {
            renderedWithoutContext = true;
        }
        ImGui::TextUnformatted("A page for the driver's tests.");
        ImGui::Separator();
        if (ImGui::Button("Press me")) Record("Press me", "pressed");
        // IsItemHovered asks about the widget submitted last, so it must directly follow the
        // button. SetTooltip takes a format string; without "%s" the percent sign in the text
        // would start a conversion.
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Presses 100% of the time.");
        ImGui::Separator();
        ImGui::TextUnformatted("Group");
        ImGui::Indent();
        if (ImGui::Checkbox("Enabled", &enabled)) Record("Enabled", enabled ? "1" : "0");
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Turns it on/off.");
        // to_string writes six decimals: a typed 100 is recorded as "100.000000".
        if (ImGui::SliderFloat("Distance", &distance, 10.0f, 80.0f, "%.3f", 1.0f))
            Record("Distance", std::to_string(distance));
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "First line.\nSecond  line, two spaces.");
        // Has no tooltip; the hover test expects none here.
        if (ImGui::SliderFloat("Size", &size, 2.0f, 15.0f, "%.3f", 1.0f))
            Record("Size", std::to_string(size));
        if (ImGui::SliderInt("Count", &count, 1, 10, "%d")) Record("Count", std::to_string(count));
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "How many, from 1 to 10.");
        if (ImGui::ColorEdit4("Tint", tint.data(),
                              ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_AlphaBar))
            Record("Tint", std::to_string(tint[0]) + " " + std::to_string(tint[1]) + " " +
                               std::to_string(tint[2]) + " " + std::to_string(tint[3]));
        ImGui::Unindent();
    }
    std::string SettingsTitle() override { return title; }
    void UseUiContext(uintptr_t ctx) override {
        ++useContextCalls;
        context = ctx;
    }

    void Record(const std::string& label, const std::string& value) {
        changes.push_back({label, value});
    }

    // Values behind the widgets.
    bool enabled = true;
    float distance = 15.0f;
    float size = 8.0f;
    int count = 5;
    // Channels run from 0 to 1, so green is about 0.502.
    std::array<float, 4> tint{0.0f, 128.0f / 255.0f, 0.0f, 1.0f};

    // What happened.
    std::vector<Change> changes;
    int renderCalls = 0;
    int useContextCalls = 0;
    uintptr_t context = 0;
    bool renderedWithoutContext = false;
    std::string title = "Fake page";
};

}  // namespace uitest
