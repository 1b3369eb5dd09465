// The ball's answer to a car's hit: the contact response and the game's extra impulse.
#include "HitResponse.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace testbed {

namespace {
Vector Normalized(Vector v) {
    const float length = Length(v);
    return length > 0.0f ? v / length : Vector{};
}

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
            return a.share + (b.share - a.share) * (relativeSpeed - a.speed) / (b.speed - a.speed);
        }
    }
    return kCurve[std::size(kCurve) - 1].share;
}

Vector ContactResponse(Vector ballVelocity, Vector carVelocity, Vector normal) {
    const Vector relative = ballVelocity - carVelocity;
    const float closing = Dot(relative, normal);
    if (closing >= 0.0f) return ballVelocity;
    const float normalChange = -(1.0f + BallHitFigures::kRestitution) * closing;
    Vector slip = relative - normal * closing;
    const float slipSpeed = Length(slip);
    const float friction = std::min(slipSpeed, BallHitFigures::kFriction * normalChange);
    if (slipSpeed > 0.0f) slip = slip * ((slipSpeed - friction) / slipSpeed);
    return carVelocity + normal * (closing + normalChange) + slip;
}

Vector ExtraImpulse(Vector ballCentre, Vector carOrigin, Vector relativeVelocity, Vector forward) {
    const Vector rel = ballCentre - carOrigin;
    const float speed = std::min(Length(relativeVelocity), BallHitFigures::kMaxRelativeSpeed);
    Vector direction = Normalized({rel.X, rel.Y, BallHitFigures::kUpScale * rel.Z});
    direction = Normalized(direction - forward * (BallHitFigures::kForwardDamp * Dot(direction, forward)));
    return direction * (speed * HitCurve(speed));
}

}  // namespace testbed
