// The car as a body: its oriented hitbox, where that box meets a ball, and which face
// the wheels are on.
#pragma once

#include "../host/World.h"
#include "Rotation.h"

namespace testbed {

// The hitbox in the car's own frame (X forward, Y across, Z up from the wheels), in game
// units. The car's location is its origin; the box sits ahead of and above it.
struct CarHitbox {
    static constexpr float kLength = 118.0f;                  // along the nose
    static constexpr float kWidth = 84.0f;
    static constexpr float kHeight = 36.0f;
    static constexpr Vector kCentreOffset{14.0f, 0.0f, 21.0f};  // box centre from the origin
    // Height of the origin above the floor when the car stands on its wheels.
    static constexpr float kRestHeight = 17.0f;
};

// Where a car's box meets a sphere, when it does.
struct BoxContact {
    bool touching = false;
    Vector point{};          // the box's point nearest the sphere's centre
    Vector normal{};         // unit direction from that point towards the centre
    float depth = 0.0f;      // how far the sphere reaches into the box (radius - distance)
    bool underside = false;  // the sphere meets the face the wheels are on
};

// A car's box placed in the world.
class CarBody {
public:
    CarBody(Vector origin, Orientation rotation);

    Vector centre() const { return centre_; }
    const Quaternion& turn() const { return turn_; }
    // The box's eight corners, nose first, in world coordinates.
    void Corners(Vector out[8]) const;

    // The box's point nearest `point` (the point itself when inside the box).
    Vector NearestPoint(Vector point) const;
    // Box against sphere: touching when the nearest point lies within `radius` of the centre.
    BoxContact Against(Vector sphereCentre, float radius) const;

    // True when the wheels' face points down enough to stand on (less than about 45
    // degrees off level).
    bool Upright() const;

private:
    Vector origin_;
    Quaternion turn_;
    Vector centre_;
};

}  // namespace testbed
