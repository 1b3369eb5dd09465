// The status panel: frame, clock, game state, hits and crosses in a small Dear ImGui window.
#include "StatusPanel.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

namespace testbed {

namespace {

// Whether `vertical` stands on the middle of `horizontal` as the other arm of a "+": both
// straight, equally wide, equally long, each through the other's middle. Arm ends are
// computed in floats by whoever drew them, so "equal" allows a hundredth of a pixel.
bool FormPlus(const JournalEntry& horizontal, const JournalEntry& vertical) {
    constexpr float kTolerance = 0.01f;
    auto near = [](float a, float b) { return std::fabs(a - b) <= kTolerance; };
    const float across = horizontal.to.X - horizontal.from.X;
    const float down = vertical.to.Y - vertical.from.Y;
    return horizontal.from.Y == horizontal.to.Y && vertical.from.X == vertical.to.X &&
           horizontal.width == vertical.width && across != 0.0f && near(std::fabs(across), std::fabs(down)) &&
           near((horizontal.from.X + horizontal.to.X) * 0.5f, vertical.from.X) &&
           near((vertical.from.Y + vertical.to.Y) * 0.5f, horizontal.from.Y);
}

}  // namespace

int CountCrosses(const std::vector<JournalEntry>& entries) {
    int crosses = 0;
    const JournalEntry* previousLine = nullptr;  // the line just before, with no other canvas call between
    for (const JournalEntry& e : entries) {
        if (e.kind == JournalEntry::Kind::HostCall || e.kind == JournalEntry::Kind::Violation) continue;
        if (e.kind != JournalEntry::Kind::DrawLine) {
            previousLine = nullptr;
        } else if (previousLine != nullptr && FormPlus(*previousLine, e)) {
            ++crosses;
            previousLine = nullptr;
        } else {
            previousLine = &e;
        }
    }
    return crosses;
}

StatusFacts StatusOf(Session& session) {
    Host& host = session.host();
    StatusFacts facts;
    facts.frame = session.frame();
    facts.clockSeconds = double(host.clock().Now()) / 1e9;
    facts.gameState = std::string(GameStateName(host.world().state()));
    facts.hitsFired = session.hitsFired();
    facts.crosses = CountCrosses(host.journal().entries());
    return facts;
}

void DrawStatusPanel(const StatusFacts& facts, const std::function<void()>& more) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x - kStatusPanelMargin, kStatusPanelMargin), ImGuiCond_Always,
                            ImVec2(1.0f, 0.0f));
    // As wide as set, as tall as its contents.
    ImGui::SetNextWindowSizeConstraints(ImVec2(kStatusPanelWidth, 0.0f), ImVec2(kStatusPanelWidth, display.y));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_AlwaysAutoResize;
    // The id stays fixed whatever the title says.
    if (ImGui::Begin("Testbed###TestbedStatus", nullptr, flags)) {
        if (ImGui::BeginTable("facts", 2)) {
            ImGui::TableSetupColumn("fact", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize("crosses this frame").x);
            ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
            auto row = [](const char* label, const char* value) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextDisabled("%s", label);
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(value);
            };
            char text[64];
            std::snprintf(text, sizeof text, "%d", facts.frame);
            row("frame", text);
            std::snprintf(text, sizeof text, "%.3f s", facts.clockSeconds);
            row("clock", text);
            row("game", facts.gameState.c_str());
            std::snprintf(text, sizeof text, "%d", facts.hitsFired);
            row("hits fired", text);
            std::snprintf(text, sizeof text, "%d", facts.crosses);
            row("crosses this frame", text);
            ImGui::EndTable();
        }
        if (more) more();
    }
    ImGui::End();
}

}  // namespace testbed
