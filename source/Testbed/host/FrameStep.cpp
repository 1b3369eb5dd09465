// The frame step: one game frame, in the order the game runs it.
#include "FrameStep.h"

namespace testbed {

MaybeRefused RunFrameStep(Host& host, int64_t stepNs, WorldMover* mover) {
    host.clock().Advance(stepNs);
    host.journal().BeginFrame();
    host.RunQueuedWork();
    MaybeRefused failure;
    if (mover) failure = mover->MoveWorld(host, stepNs);
    host.RenderFrame();
    return failure;
}

}  // namespace testbed
