// The game's extra impulse on a hit ball.
#include "HitResponse.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace testbed {

namespace {
// Turns a hit into extra ball velocity: ExtraImpulse picks a direction from the two positions and
// the car's heading, then scales it by the capped speed times the share that HitCurve interpolates
// from a table sorted by speed.
struct CurvePoint {
    float speed, share;
};
constexpr CurvePoint kCurve[] = {{0.0f, 0.65f}, {500.0f, 0.65f}, {2300.0f, 0.55f}, {4600.0f, 0.30f}};
}  // namespace

float HitCurve(float relativeSpeed) {
    if (relativeSpeed <= kCurve[0].speed) return kCurve[0].share;
    for (size_t i = 1; i < std::size(kCurve); ++i) {
        if (relativeSpeed <= kCurve[i].speed) {
            const CurvePoint& a = kCurve[i - 1];
            const CurvePoint& b = kCurve[i];
            // At 1400, halfway from 500 to 2300, the share is 0.65 - 0.10 * 900 / 1800 = 0.60.
            return a.share + (b.share - a.share) * (relativeSpeed - a.speed) / (b.speed - a.speed);
        }
    }
    return kCurve[std::size(kCurve) - 1].share;
}

Vector ExtraImpulse(Vector ballCentre, Vector carOrigin, Vector relativeVelocity, Vector forward) {
    const Vector rel = ballCentre - carOrigin;
    const float speed = std::min(Length(relativeVelocity), BallHitFigures::kMaxRelativeSpeed);
    Vector direction = Normalized({rel.X, rel.Y, BallHitFigures::kUpScale * rel.Z});
    // Normalizing again makes the damping change only the aim, not the strength.
    direction = Normalized(direction - forward * (BallHitFigures::kForwardDamp * Dot(direction, forward)));
    return direction * (speed * HitCurve(speed));
}

}  // namespace testbed
