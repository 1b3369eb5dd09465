// The frame step, written once: the clock, the frame's record, the queued work, the world's
// motion and the drawables, in the order a game frame runs them. The session (and through it
// the scripts, the live window and the benchmarks), the validator and the Windows loader all
// run their frames through it.
#pragma once

#include <cstdint>

#include "Host.h"
#include "../base/Refusal.h"

namespace testbed {

// Where the virtual clock starts unless a script sets it: a machine up for a few hours.
inline constexpr int64_t kDefaultClockStartNs = 12'345'678'901'234;
// One frame at 60 frames a second, in whole nanoseconds.
inline constexpr int64_t kDefaultFrameStepNs = 16'666'667;

// What moves the world during a frame. The host holds the world's state and moves nothing
// itself: the dynamics (physics/) decides what moves it (its ticks, a trace played back, the
// per-frame motion) and is handed to the frame step as this one value. The validator and the
// Windows loader hand none: their scenes stand still.
class WorldMover {
public:
    virtual ~WorldMover() = default;
    // Moves the host's world by one frame of `stepNs`, the clock already at the frame's
    // reading: after the queued work, before the drawables. Hits fired from here (contacts,
    // trace lines) reach the hooks as they happen. A failure (a trace that could not be
    // written) is returned; the frame still completes.
    virtual MaybeRefused MoveWorld(Host& host, int64_t stepNs) = 0;
};

// One game frame: the clock advances by `stepNs`, the journal records the frame's start, the
// work queued with Execute runs, `mover` moves the world, and every drawable draws (its
// canvas calls land in the journal). Returns what the mover could not do. The caller makes
// sure the clock can take the step.
HOST_API MaybeRefused RunFrameStep(Host& host, int64_t stepNs, WorldMover* mover = nullptr);

}  // namespace testbed
