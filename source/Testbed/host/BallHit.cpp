// The ball hit: the parameter block, the observers, then the hooks.
#include "BallHit.h"

#include "GameEvents.h"
#include "Host.h"

namespace testbed {

void FireBallHit(Host& host, const BallHit& hit) {
    World& world = host.world();
    HitParameterBlock block;
    if (hit.contact) block = MakeHitParameterBlock(hit.ballAddress ? *hit.ballAddress : world.ball(), *hit.contact);
    // Observers first: what they write comes before anything the hooks cause.
    for (const auto& entry : host.ballHitObservers()) entry.second(hit);
    host.FireEvent(kBallHitEvent, world.CarAddress(hit.car), hit.contact ? block.bytes : nullptr);
}

}  // namespace testbed
