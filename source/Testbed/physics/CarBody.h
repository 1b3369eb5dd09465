// The car as a body: its oriented hitbox, where that box meets a ball (within the contact
// skin), and where its four wheel rays reach the floor or the ball.
#pragma once

#include "../host/World.h"
#include "CarHitbox.h"
#include "Rotation.h"

namespace testbed {

// Where a car's box meets a sphere, when it does.
struct BoxContact {
    bool touching = false;   // the gap between the surfaces is the contact skin or less
    Vector point{};          // the box's point nearest the sphere's centre
    Vector normal{};         // unit direction from that point towards the centre
    float depth = 0.0f;      // how far the sphere reaches into the box (radius - distance);
                             // negative while a gap of up to the skin remains
};

// A wheel's suspension ray in the world: from its connection point down the car's -Z.
struct WheelRay {
    Vector from{};
    Vector direction{};  // unit
    float length = 0.0f;
};

// A car's box placed in the world.
class CarBody {
public:
    CarBody(Vector origin, Orientation rotation);
    static CarBody Turned(Vector origin, const Quaternion& turn) { return CarBody(origin, turn, 0); }

    Vector centre() const { return centre_; }
    const Quaternion& turn() const { return turn_; }
    const Axes& axes() const { return axes_; }
    Vector forward() const { return axes_.x; }
    // The box's eight corners, nose first, in world coordinates.
    void Corners(Vector out[8]) const;

    // The box's point nearest `point` (the point itself when inside the box).
    Vector NearestPoint(Vector point) const;
    // Box against sphere: touching when the nearest point lies within `radius` plus the
    // contact skin of the centre.
    BoxContact Against(Vector sphereCentre, float radius) const;

    // Wheel i's ray (front left, front right, back left, back right).
    WheelRay Ray(int wheel) const;

private:
    CarBody(Vector origin, const Quaternion& turn, int);
    Vector origin_;
    Quaternion turn_;
    Axes axes_;
    Vector centre_;
};

// Whether a ray going down reaches the floor (Z = 0) within its length; one starting under
// the floor counts as touching, one going up never does.
bool RayTouchesFloor(const WheelRay& ray);
// Whether a ray meets a sphere within its length; a ray starting inside counts as touching.
bool RayTouchesSphere(const WheelRay& ray, Vector centre, float radius);

}  // namespace testbed
