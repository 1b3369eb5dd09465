// The extra impulse the game adds to the ball on top of the contact's own response (which the
// rigid bodies work out), so that hits feel strong and steerable.
#pragma once

#include "../../Orbwick/host/Vector.h"

namespace testbed {

struct BallHitFigures {
    static constexpr float kMaxRelativeSpeed = 4600.0f;
    static constexpr float kUpScale = 0.35f;         // how much the height of the hit counts
    static constexpr float kForwardDamp = 0.35f;     // how much of the car's heading is taken out
};

// The extra impulse's share of the relative speed: 0.65 up to 500 u/s, 0.55 at 2300, 0.30
// at 4600, straight between and flat past the ends.
float HitCurve(float relativeSpeed);

// The extra velocity a hit gives the ball, added at the end of the tick. `ballCentre` and
// `carOrigin` locate the two, `relativeVelocity` is ball minus car before the contact's
// response, `forward` is the car's heading (unit).
Vector ExtraImpulse(Vector ballCentre, Vector carOrigin, Vector relativeVelocity, Vector forward);

}  // namespace testbed
