// Frame pacing for the live window: the arithmetic of real-time waits.
#include "FramePacing.h"

#include <algorithm>

namespace testbed {

int64_t FramePacer::StillNs(int64_t clockNow, int64_t frameStep) {
    const int64_t step = lastClock_ < 0 ? frameStep : clockNow - lastClock_;
    lastClock_ = clockNow;
    return std::clamp<int64_t>(step, 0, kLongestStillNs);
}

FramePacer::Clock::time_point FramePacer::Deadline(Clock::time_point start, int64_t stillNs) {
    deadline_ = (paced_ ? deadline_ : start) + std::chrono::nanoseconds(stillNs);
    if (deadline_ < start - kFallBehindLimit) deadline_ = start;
    paced_ = true;
    return deadline_;
}

}  // namespace testbed
