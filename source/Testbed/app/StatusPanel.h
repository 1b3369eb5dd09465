// The status panel: what a person watching a run wants to read at a glance — frame, clock,
// game state, hits fired and the crosses drawn this frame — as a small Dear ImGui window.
//
// Draw it inside a UI frame of the testbed's context (after UiHost::BeginFrame); it is the
// live window's, and a picture of a headless run can carry it too.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../host/Journal.h"
#include "../script/Session.h"

namespace testbed {

// Crosses among a frame's canvas calls, told by their shape alone: a horizontal line followed
// by a vertical one of the same width and length through its middle (a "+"). The plug-in
// keeps its markers, and how it draws them, to itself; the canvas is all the testbed sees.
int CountCrosses(const std::vector<JournalEntry>& entries);

struct StatusFacts {
    int frame = 0;               // = frames run so far
    double clockSeconds = 0.0;   // = the platform clock (virtual in scripts), seconds
    std::string gameState;       // = "menu", "offline" or "online"
    int hitsFired = 0;           // = ball hits the world has fired
    int crosses = 0;             // = crosses drawn in this frame
};

// The facts of the frame just drawn. Call while its canvas calls are still in the journal
// (from a frame observer).
StatusFacts StatusOf(Session& session);

inline constexpr float kStatusPanelMargin = 16.0f;   // = pixels from the display's top-right corner
inline constexpr float kStatusPanelWidth = 340.0f;   // = pixels

// The panel: a fixed window at the display's top-right corner, the facts in a table, then
// whatever `more` draws inside the same window (the live window's buttons).
void DrawStatusPanel(const StatusFacts& facts, const std::function<void()>& more = {});

}  // namespace testbed
