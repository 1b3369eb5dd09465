// The frame step, written once: the clock, the queued work, the world's motion and the
// drawables, in the order a game frame runs them. The session (and through it the scripts,
// the live window and the benchmarks), the validator and the Windows loader all run their
// frames through it.
#pragma once

#include <cstdint>

#include "Host.h"

namespace testbed {

// Where the virtual clock starts unless a script sets it: a machine up for a few hours.
inline constexpr int64_t kDefaultClockStartNs = 12'345'678'901'234;
// One frame at 60 frames a second, in whole nanoseconds.
inline constexpr int64_t kDefaultFrameStepNs = 16'666'667;

// What the caller of a frame step adds to the frame. The host holds the world's state and
// moves nothing itself: what moves the world (physics ticks, trace playback, the per-frame
// motion) lives in rooms the validator and the Windows loader do not have, so whoever has
// it hands it in here.
class FrameParts {
public:
    virtual ~FrameParts() = default;
    // The clock reads the new frame's time and nothing of the frame has run yet (a draw
    // log opens the frame's record here, before anything the frame does).
    virtual void FrameBegun() {}
    // Moves the world by one frame of `stepNs`: after the queued work, before the drawables.
    // Hits fired from here (contacts, trace lines) reach the hooks as they happen.
    virtual void MoveWorld(int64_t stepNs) { (void)stepNs; }
};

// One game frame: the clock advances by `stepNs`, `parts` hears that the frame began, the
// work queued with Execute runs, `parts` moves the world, and every drawable draws (its
// canvas calls land in the journal). The caller makes sure the clock can take the step.
HOST_API void RunFrameStep(Host& host, int64_t stepNs, FrameParts* parts = nullptr);

}  // namespace testbed
