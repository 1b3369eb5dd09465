// The status panel: frame, clock, game state, hits, lines drawn and plug-ins in a small Dear ImGui window.
#include "StatusPanel.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "../host/LinesDrawn.h"
#include "DriverInput.h"

namespace testbed {

// Gathers a frame's facts from the session into a plain struct and draws that struct as a table.
// StatusOf reads the host, the world and the frame's record once; DrawStatusPanel then works from
// the copied values and never touches the session. The caller hands the previous facts back in at
// each frame, because the last hit's tick is the one value that has to outlive the frame it came
// from.
std::string LoadedPluginNames(Session& session) {
    std::string names;
    for (const auto& plugin : session.loader().plugins()) names += (names.empty() ? "" : ", ") + plugin->name;
    return names.empty() ? "none" : names;
}

StatusFacts StatusOf(Session& session, std::span<const JournalEntry> record, const StatusFacts& before) {
    Host& host = session.host();
    StatusFacts facts;
    facts.frame = session.frame();
    facts.clockSeconds = double(host.clock().Now()) / 1e9;
    facts.gameState = std::string(GameStateName(host.world().state()));
    facts.hitsFired = session.hitsFired();
    facts.lines = CountLinesDrawn(record);
    facts.plugins = LoadedPluginNames(session);
    // Without a local car the optional stays empty, and the panel leaves out the car's rows.
    if (const Actor* car = host.world().FindCar(World::kLocalCarName)) {
        // Speed is the length over all three axes: a velocity of (300, 400, 1200) reads as 1300
        // u/s.
        const Vector v = car->velocity;
        facts.car = CarFacts{std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z), car->boost, car->hasFlip, car->wheelsOnGround,
                             ControlsLine(World::kLocalCarName, car->controls)};
    }
    // The old tick is taken over first, so a frame without a hit keeps it. A hit in the record
    // replaces it with the physics tick count as it stands now, the same for several hits in one
    // record.
    facts.lastHitTick = before.lastHitTick;
    for (const JournalEntry& entry : record)
        if (entry.kind == JournalEntry::Kind::Hit) facts.lastHitTick = session.dynamics().physics().ticksRun();
    return facts;
}

void DrawStatusPanel(const StatusFacts& facts, const std::function<void()>& more) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The pivot (1, 0) makes this the place of the panel's top-right corner: on a display 1280
    // wide it lies at x 1264, and the panel reaches left to 924. Setting it at each draw keeps the
    // panel in its corner when the display's size changes.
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
            // The label column is measured from one of the longest labels; a longer new label
            // would need its text here.
            ImGui::TableSetupColumn("fact", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize("lines this frame").x);
            ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
            auto row = [](const char* label, const char* value) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                // Labels and values are never used as format strings, so a percent sign in a
                // plug-in's name shows as it is.
                ImGui::TextDisabled("%s", label);
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(value);
            };
            // One buffer serves all the numbers: each row is drawn before the next snprintf
            // overwrites it.
            char text[64];
            std::snprintf(text, sizeof text, "%d", facts.frame);
            row("frame", text);
            std::snprintf(text, sizeof text, "%.3f s", facts.clockSeconds);
            row("clock", text);
            row("game", facts.gameState.c_str());
            std::snprintf(text, sizeof text, "%d", facts.hitsFired);
            row("hits fired", text);
            std::snprintf(text, sizeof text, "%d", facts.lines);
            row("lines this frame", text);
            row("plug-ins", facts.plugins.c_str());
            if (facts.car) {
                std::snprintf(text, sizeof text, "%.0f u/s", facts.car->speed);
                row("car speed", text);
                std::snprintf(text, sizeof text, "%.1f", facts.car->boost);
                row("boost", text);
                row("flip", facts.car->hasFlip ? "yes" : "no");
                row("wheels down", facts.car->wheelsDown ? "yes" : "no");
                // The line's inputs, without its command word: "throttle 1 boost", "none".
                const std::string& line = facts.car->controls;
                // rfind from position 0 matches only at the start, and 9 is the length of the word
                // with its blank. A line that starts otherwise is shown whole.
                row("controls", line.c_str() + (line.rfind("controls ", 0) == 0 ? 9 : 0));
            }
            // Tick 0 counts as a hit; only the negative start value hides the row.
            if (facts.lastHitTick >= 0) {
                std::snprintf(text, sizeof text, "tick %lld", static_cast<long long>(facts.lastHitTick));
                row("last hit", text);
            }
            ImGui::EndTable();
        }
        // Called after EndTable, so its widgets take the window's full width instead of a table
        // cell. An empty function is skipped, since calling one throws.
        if (more) more();
    }
    // Dear ImGui wants End after every Begin, even one that returned false; EndTable above is due
    // only when BeginTable returned true.
    ImGui::End();
}

}  // namespace testbed
