// The frame step: one game frame, in the order the game runs it.
#include "FrameStep.h"

namespace testbed {

void RunFrameStep(Host& host, int64_t stepNs, FrameParts* parts) {
    host.clock().Advance(stepNs);
    if (parts) parts->FrameBegun();
    host.RunQueuedWork();
    if (parts) parts->MoveWorld(stepNs);
    host.RenderFrame();
}

}  // namespace testbed
