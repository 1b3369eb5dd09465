// The ball hit: the parameter block, the frame's record, then the hooks.
#include "BallHit.h"

#include "GameEvents.h"
#include "Host.h"

namespace testbed {

void FireBallHit(Host& host, const BallHit& hit) {
    World& world = host.world();
    HitParameterBlock block;
    if (hit.contact) block = MakeHitParameterBlock(hit.ballAddress ? *hit.ballAddress : world.ball(), *hit.contact);
    // Recorded first: the hit comes before anything its hooks cause.
    host.journal().AddHit(hit);
    host.FireEvent(kBallHitEvent, world.CarAddress(hit.car), hit.contact ? block.bytes : nullptr);
}

}  // namespace testbed
