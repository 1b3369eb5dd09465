// Game events as the host fires them: the events' names and the ball-hit event's parameter
// block are the host declarations' (Orbwick/host/GameEvents.h); the host's one ball hit
// (BallHit.h) builds the block here.
#pragma once

#include <cstring>

#include "../../Orbwick/host/GameEvents.h"

namespace testbed {

// The ball-hit event's parameter block as bytes, aligned as the game's is; handed to hooks
// whole.
struct alignas(BallHitParameters) HitParameterBlock {
    unsigned char bytes[sizeof(BallHitParameters)] = {};
};

inline HitParameterBlock MakeHitParameterBlock(uint64_t ballAddress, const Vector& contact) {
    BallHitParameters parameters;
    parameters.ballAddress = ballAddress;
    parameters.contact = contact;
    HitParameterBlock block;
    std::memcpy(block.bytes, &parameters, sizeof parameters);
    return block;
}

}  // namespace testbed
