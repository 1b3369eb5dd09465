// The status panel: what a person watching a run wants to read at a glance — frame, clock,
// game state, hits fired, the lines drawn this frame and the plug-ins loaded — as a small
// Dear ImGui window. It knows nothing of what any one plug-in draws.
//
// Draw it inside a UI frame of the testbed's context (after UiHost::BeginFrame); it is the
// live window's, and a picture of a headless run can carry it too.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "../host/Journal.h"
#include "../script/Session.h"

namespace testbed {

// "Orbwick, CarBallLine": the loaded plug-ins' names, oldest first; "none" when there are none.
std::string LoadedPluginNames(Session& session);

struct StatusFacts {
    int frame = 0;               // = frames run so far
    double clockSeconds = 0.0;   // = the platform clock (virtual in scripts), seconds
    std::string gameState;       // = "menu", "offline" or "online"
    int hitsFired = 0;           // = ball hits the world has fired
    int lines = 0;               // = canvas lines drawn in this frame
    std::string plugins;         // = the loaded plug-ins' names, or "none"
};

// The facts of the frame just drawn, its lines counted in `record` (the frame's record: the
// journal's entries, from a frame observer).
StatusFacts StatusOf(Session& session, std::span<const JournalEntry> record);

inline constexpr float kStatusPanelMargin = 16.0f;   // = pixels from the display's top-right corner
inline constexpr float kStatusPanelWidth = 340.0f;   // = pixels

// The panel: a fixed window at the display's top-right corner, the facts in a table, then
// whatever `more` draws inside the same window (the live window's buttons).
void DrawStatusPanel(const StatusFacts& facts, const std::function<void()>& more = {});

}  // namespace testbed
