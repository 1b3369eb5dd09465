// Rotations of bodies in the world: yaw/pitch/roll angles and the unit quaternions that
// interpolate between them along the shortest arc.
#pragma once

#include "../host/World.h"

namespace testbed {

// A unit quaternion (w + xi + yj + zk) turning vectors in the world's frame (Z up).
struct Quaternion {
    double w = 1.0, x = 0.0, y = 0.0, z = 0.0;

    // The body's turn for yaw, pitch and roll in degrees: yaw about Z from +X towards +Y,
    // then pitch lifts the nose towards +Z, then roll about the nose (roll 180 is upside down).
    static Quaternion FromOrientation(Orientation o);
    Orientation ToOrientation() const;

    Quaternion operator*(const Quaternion& o) const;
    Quaternion Conjugate() const { return {w, -x, -y, -z}; }
    Vector Rotate(Vector v) const;
    // The inverse turn: world directions into the body's frame.
    Vector Unrotate(Vector v) const { return Conjugate().Rotate(v); }
};

// Shortest-arc spherical interpolation from a (s = 0) to b (s = 1).
Quaternion Slerp(Quaternion a, Quaternion b, double s);

}  // namespace testbed
