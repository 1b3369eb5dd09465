// The live window's console: kept lines and the input field, as a Dear ImGui window.
#include "WindowConsole.h"

#include <imgui.h>

#include <cfloat>

#include "StatusPanel.h"

namespace testbed {

// Keeps a bounded list of text lines and draws it above an input field. Add drops the oldest lines
// beyond the limit and only notes that a scroll is due, since scrolling is possible only while the
// list is being drawn; the next Draw carries it out. A line that is entered goes to the caller's
// function, and the console itself adds nothing to the list for it.
void WindowConsole::Add(std::string line) {
    lines_.push_back(std::move(line));
    while (lines_.size() > kConsoleLinesKept) lines_.pop_front();
    scroll_ = true;
}

void WindowConsole::Draw(const std::function<void(const std::string&)>& entered) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x - kStatusPanelMargin, display.y - kStatusPanelMargin), ImGuiCond_Always,
                            ImVec2(1.0f, 1.0f));
    ImGui::SetNextWindowSize(ImVec2(kConsoleWidth, kConsoleHeight), ImGuiCond_Always);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoFocusOnAppearing;
    if (ImGui::Begin("Console###TestbedConsole", nullptr, flags)) {
        // The negative child height leaves one row free at the bottom for the input field.
        const float footer = ImGui::GetFrameHeightWithSpacing();
        ImGui::BeginChild("answers", ImVec2(0.0f, -footer));
        for (const std::string& line : lines_) ImGui::TextUnformatted(line.c_str());
        if (scroll_) {
            // Aligns the position after the last line with the bottom edge, so it has to follow
            // the loop and come before EndChild.
            ImGui::SetScrollHereY(1.0f);
            scroll_ = false;
        }
        ImGui::EndChild();
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (ImGui::InputTextWithHint("##line", "console line: NAME VALUE sets a variable, NAME runs a command (Enter)", input_,
                                     sizeof input_, ImGuiInputTextFlags_EnterReturnsTrue)) {
            // The text is handed over before the field is emptied. The loop over the lines has
            // ended by now, so the function may call Add.
            if (input_[0] != '\0') entered(input_);
            input_[0] = '\0';
            ImGui::SetKeyboardFocusHere(-1);  // stay in the field for the next line
        }
    }
    ImGui::End();
}

}  // namespace testbed
