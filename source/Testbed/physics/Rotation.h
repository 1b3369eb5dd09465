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

// A turn as the three directions it takes X, Y and Z to: for turning many vectors by one turn
// (a car's wheels, corners and impulses in a tick), nine products a vector.
struct Axes {
    Vector x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};

    static Axes Of(const Quaternion& q) {
        const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        return {{float(1 - 2 * (yy + zz)), float(2 * (xy + wz)), float(2 * (xz - wy))},
                {float(2 * (xy - wz)), float(1 - 2 * (xx + zz)), float(2 * (yz + wx))},
                {float(2 * (xz + wy)), float(2 * (yz - wx)), float(1 - 2 * (xx + yy))}};
    }
    Vector Rotate(Vector v) const {
        return {x.X * v.X + y.X * v.Y + z.X * v.Z, x.Y * v.X + y.Y * v.Y + z.Y * v.Z, x.Z * v.X + y.Z * v.Y + z.Z * v.Z};
    }
    Vector Unrotate(Vector v) const {
        return {x.X * v.X + x.Y * v.Y + x.Z * v.Z, y.X * v.X + y.Y * v.Y + y.Z * v.Z, z.X * v.X + z.Y * v.Y + z.Z * v.Z};
    }
};

// Shortest-arc spherical interpolation from a (s = 0) to b (s = 1).
Quaternion Slerp(Quaternion a, Quaternion b, double s);

}  // namespace testbed
