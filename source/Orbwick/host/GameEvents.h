// The game events a plug-in hooks, by the names of the game functions the host fires, and
// the parameter block the ball-hit event hands its post-hooks. The plug-in reads the block
// and the host builds it from this one layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Vector.h"

// A round starts (the kick-off).
inline constexpr const char* kRoundStartEvent = "Function TAGame.GameEvent_Soccar_TA.StartRound";
// The game's event is destroyed: the match ended or was left.
inline constexpr const char* kGameDestroyedEvent = "Function TAGame.GameEvent_Soccar_TA.Destroyed";
// A car touched the ball: its post-hooks get the car as the caller and a BallHitParameters
// block.
inline constexpr const char* kBallHitEvent = "Function TAGame.Car_TA.OnHitBall";

// The ball-hit event's parameter block as the game lays it out: the ball object's address in
// the first 8 bytes, the contact point as three floats at bytes 8 to 19, then padding; always
// handed over whole, 24 bytes. The block is the game's memory: a plug-in copies each field
// out at its offset rather than reading the block as this type.
struct BallHitParameters {
    uint64_t ballAddress = 0;  // the ball object's address, as BallWrapper takes it
    Vector contact;            // the contact point, world units
    uint32_t padding = 0;
};
static_assert(std::is_standard_layout_v<BallHitParameters> && std::is_trivially_copyable_v<BallHitParameters>);
static_assert(offsetof(BallHitParameters, ballAddress) == 0, "the ball's address opens the block");
static_assert(offsetof(BallHitParameters, contact) == 8, "the contact point follows the address");
static_assert(sizeof(Vector) == 12, "the contact point is three floats");
static_assert(sizeof(BallHitParameters) == 24 && alignof(BallHitParameters) == 8, "24 bytes, 8-aligned");
static_assert(sizeof(uintptr_t) == sizeof(BallHitParameters::ballAddress), "an address is 8 bytes (64-bit hosts)");
