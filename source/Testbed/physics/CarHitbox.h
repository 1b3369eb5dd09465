// The car's measured body: its hitbox, its four wheels and their rays, its resting height and
// the contact skin. The physics and the scene both take the car's shape from here.
#pragma once

#include "../../Orbwick/host/Vector.h"

namespace testbed {

// In the car's own frame (X forward, Y right, Z up), in game units; the car's location is
// its origin (its centre of mass), and the box sits ahead of and above it.
struct CarHitbox {
    static constexpr float kLength = 120.507f;  // full size along the nose
    static constexpr float kWidth = 86.6994f;
    static constexpr float kHeight = 38.6591f;
    static constexpr Vector kCentreOffset{13.8757f, 0.0f, 20.755f};  // box centre from the origin
    // Height of the origin above the floor when the car stands on its wheels.
    static constexpr float kRestHeight = 17.0f;
    // A contact with the ball begins while this gap still separates the two surfaces.
    static constexpr float kContactSkin = 1.905f;
};

// One wheel: where its suspension is fixed to the body, its radius, and how far its ray
// reaches down the car's -Z from that point (rest length + travel 12 + radius - 2.5).
struct Wheel {
    Vector connection{};
    float radius = 0.0f;
    float rayLength = 0.0f;
};

namespace wheels {
constexpr float kFrontRadius = 12.5f, kBackRadius = 15.0f;
constexpr float kFrontRest = 26.755f, kBackRest = 25.055f;
constexpr float kTravel = 12.0f, kRayShortening = 2.5f;
constexpr float kFrontRay = kFrontRest + kTravel + kFrontRadius - kRayShortening;  // 48.755
constexpr float kBackRay = kBackRest + kTravel + kBackRadius - kRayShortening;     // 49.555
}  // namespace wheels

// Front left, front right, back left, back right.
inline constexpr Wheel kWheels[4] = {
    {{51.25f, -25.90f, 20.755f}, wheels::kFrontRadius, wheels::kFrontRay},
    {{51.25f, 25.90f, 20.755f}, wheels::kFrontRadius, wheels::kFrontRay},
    {{-33.75f, -29.50f, 20.755f}, wheels::kBackRadius, wheels::kBackRay},
    {{-33.75f, 29.50f, 20.755f}, wheels::kBackRadius, wheels::kBackRay},
};

}  // namespace testbed
