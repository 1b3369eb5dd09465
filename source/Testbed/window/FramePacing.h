// Frame pacing for the live window: how long each game frame stays on screen in real time.
//
// Real time follows the script's virtual clock: a frame stays up for the clock's step since
// the frame before. A long stretch (a huge step, a `wait`) is capped, the first frame's too,
// so a script never freezes the window for minutes. Deadlines run on from one frame to the
// next, so small oversleeps do not add up; a run that falls far behind (a slow machine, a
// drag held over a heavy frame) starts afresh instead of racing to catch up.
#pragma once

#include <chrono>
#include <cstdint>

namespace testbed {

inline constexpr int64_t kLongestStillNs = 2'000'000'000;           // = the cap on one frame's stillness
inline constexpr auto kFallBehindLimit = std::chrono::milliseconds(250);  // = then pacing starts afresh
inline constexpr auto kPictureInterval = std::chrono::milliseconds(16);   // = between pictures while paused or waiting

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // The real-time stillness, in nanoseconds, of the frame drawn at virtual time `clockNow`:
    // the clock's advance since the previous frame, or `frameStep` for the first frame of a
    // run; never below 0, never above kLongestStillNs. Remembers `clockNow` for the next frame.
    int64_t StillNs(int64_t clockNow, int64_t frameStep);

    // When the frame's time is up: `stillNs` after the previous deadline while pacing runs,
    // otherwise after `start`; a deadline more than kFallBehindLimit before `start` is moved
    // to `start`. Pacing runs from here on until Restart().
    Clock::time_point Deadline(Clock::time_point start, int64_t stillNs);

    // The next deadline counts from its own start (after a pause, a single step).
    void Restart() { paced_ = false; }

    // A new run of the script: no previous frame, no deadline.
    void Reset() {
        lastClock_ = -1;
        paced_ = false;
    }

private:
    int64_t lastClock_ = -1;   // the virtual clock at the previous frame; -1: none yet
    bool paced_ = false;       // deadline_ holds the end of the previous frame's time
    Clock::time_point deadline_{};
};

}  // namespace testbed
