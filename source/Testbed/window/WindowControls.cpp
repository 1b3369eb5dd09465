// The live window's controls: run state and buttons, drawn inside the status panel.
#include "WindowControls.h"

#include <imgui.h>

namespace testbed {

// Shows the run state and turns button clicks into the same WindowKey values the keyboard
// produces. It changes no state itself: everything shown comes from the view, and what a click
// does is left to the receiver of press. The caller must already be inside a Dear ImGui window.
void DrawControls(const ControlsView& view, const std::function<void(WindowKey)>& press) {
    ImGui::Separator();
    if (view.paused) {
        ImGui::TextColored(ImVec4(1.0f, 0.85f, 0.3f, 1.0f), "paused");
    } else {
        ImGui::TextUnformatted("running");
    }
    switch (view.script) {
        case ScriptState::Running:
            // No step may be set while the script runs; then only the run state shows.
            if (const Script::Step* step = view.step) {
                ImGui::SameLine();
                ImGui::TextDisabled("at line %d:", step->line);
                ImGui::SameLine();
                ImGui::TextUnformatted(step->text.c_str());
            }
            break;
        case ScriptState::Done:
            ImGui::SameLine();
            ImGui::TextDisabled("after the script's last line");
            break;
        case ScriptState::Refused:
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.4f, 0.35f, 1.0f));
            // The refusal is read without a check, so a view in the Refused state must carry one.
            ImGui::TextWrapped("line %d refused: %s", view.refusal->line, view.refusal->why.c_str());
            ImGui::PopStyleColor();
            break;
    }
    if (ImGui::Button(view.paused ? "Resume" : "Pause")) press(WindowKey::PauseResume);
    ImGui::SameLine();
    // Greyed out while running, in keeping with PlayControl::Step, which ignores a step unless
    // paused. BeginDisabled and EndDisabled are called in either case, so the pair stays balanced.
    ImGui::BeginDisabled(!view.paused);
    if (ImGui::Button("Step")) press(WindowKey::Step);
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Restart")) press(WindowKey::Restart);
    ImGui::SameLine();
    if (ImGui::Button(view.settingsOpen ? "Close settings" : "Settings")) press(WindowKey::Settings);
    if (view.freePlay) {
        ImGui::TextDisabled("P pause  Right step  R restart  F1 keys");
        ImGui::TextDisabled("F2 settings  Esc quit  1-9 shots");
    } else {
        ImGui::TextDisabled("Space pause  Right step  R restart");
        ImGui::TextDisabled("F2 settings  Esc quit");
    }
    ImGui::TextDisabled("drag: orbit the camera  wheel: zoom");
}

}  // namespace testbed
