// The status panel: what a person watching a run wants to read at a glance — frame, clock,
// game state, hits fired, the lines drawn this frame and the plug-ins loaded — as a small
// Dear ImGui window. It knows nothing of what any one plug-in draws.
//
// Draw it inside a UI frame of the testbed's context (after UiHost::BeginFrame); it is the
// live window's, and a picture of a headless run can carry it too.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../host/Journal.h"
#include "../script/Session.h"

namespace testbed {

// "Orbwick, CarBallLine": the loaded plug-ins' names, oldest first; "none" when there are none.
std::string LoadedPluginNames(Session& session);

// The local car, as a player reads it while driving.
struct CarFacts {
    float speed = 0.0f;      // = u/s
    float boost = 0.0f;      // = 0..100
    bool hasFlip = false;
    bool wheelsDown = false;
    std::string controls;    // = what the driver holds, as its `controls` line has it
};

struct StatusFacts {
    int frame = 0;               // = frames run so far
    double clockSeconds = 0.0;   // = the platform clock (virtual in scripts), seconds
    std::string gameState;       // = "menu", "offline" or "online"
    int hitsFired = 0;           // = ball hits the world has fired
    int lines = 0;               // = canvas lines drawn in this frame
    std::string plugins;         // = the loaded plug-ins' names, or "none"
    std::optional<CarFacts> car; // = the local car, while there is one
    int64_t lastHitTick = -1;    // = the physics tick of the last hit fired (-1: none yet)
};

// The facts of the frame just drawn, its lines counted in `record` (the frame's record: the
// journal's entries, from a frame observer).
// `before` carries the last hit's tick from frame to frame.
StatusFacts StatusOf(Session& session, std::span<const JournalEntry> record, const StatusFacts& before = {});

inline constexpr float kStatusPanelMargin = 16.0f;   // = pixels from the display's top-right corner
inline constexpr float kStatusPanelWidth = 340.0f;   // = pixels

// The panel: a fixed window at the display's top-right corner, the facts in a table, then
// whatever `more` draws inside the same window (the live window's buttons).
void DrawStatusPanel(const StatusFacts& facts, const std::function<void()>& more = {});

}  // namespace testbed
