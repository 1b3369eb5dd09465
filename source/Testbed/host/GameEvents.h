// Game events: the names of the game functions the host fires, and the ball-hit event's
// parameter block, which the host's one ball hit builds (BallHit.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "../../Orbwick/host/Vector.h"

namespace testbed {

inline constexpr const char* kRoundStartEvent = "Function TAGame.GameEvent_Soccar_TA.StartRound";
inline constexpr const char* kGameDestroyedEvent = "Function TAGame.GameEvent_Soccar_TA.Destroyed";
inline constexpr const char* kBallHitEvent = "Function TAGame.Car_TA.OnHitBall";

// The ball-hit event's parameter block as the game lays it out: the ball object's address
// in the first 8 bytes, the contact point as three floats at bytes 8 to 19, then padding.
// Always handed to hooks whole, 24 bytes.
struct alignas(8) HitParameterBlock {
    unsigned char bytes[24] = {};
};

inline HitParameterBlock MakeHitParameterBlock(uint64_t ballAddress, const Vector& contact) {
    HitParameterBlock block;
    std::memcpy(block.bytes, &ballAddress, 8);
    std::memcpy(block.bytes + 8, &contact, 12);
    return block;
}

}  // namespace testbed
