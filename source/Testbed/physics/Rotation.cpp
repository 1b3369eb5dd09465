// Rotations of bodies in the world: angle conversion, composition and shortest-arc slerp.
#include "Rotation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace testbed {

namespace {
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

Quaternion AboutAxis(double ax, double ay, double az, double degrees) {
    const double half = 0.5 * degrees * kRadiansPerDegree;
    const double s = std::sin(half);
    return {std::cos(half), ax * s, ay * s, az * s};
}
}  // namespace

Quaternion Quaternion::operator*(const Quaternion& o) const {
    return {w * o.w - x * o.x - y * o.y - z * o.z,
            w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w};
}

Quaternion Quaternion::FromOrientation(Orientation o) {
    // Nose up is a negative turn about +Y in this right-handed frame.
    return AboutAxis(0, 0, 1, o.yaw) * AboutAxis(0, 1, 0, -o.pitch) * AboutAxis(1, 0, 0, o.roll);
}

Orientation Quaternion::ToOrientation() const {
    // Z-Y-X angles of the rotation; the Y angle is minus the pitch.
    const double sinY = std::clamp(2.0 * (w * y - z * x), -1.0, 1.0);
    const double roll = std::atan2(2.0 * (w * x + y * z), 1.0 - 2.0 * (x * x + y * y));
    const double turnY = std::asin(sinY);
    const double yaw = std::atan2(2.0 * (w * z + x * y), 1.0 - 2.0 * (y * y + z * z));
    // Adding zero turns a negative zero into zero, so a level car reads 0, not -0.
    return {float(yaw / kRadiansPerDegree) + 0.0f, float(-turnY / kRadiansPerDegree) + 0.0f,
            float(roll / kRadiansPerDegree) + 0.0f};
}

Vector Quaternion::Rotate(Vector v) const {
    // v' = v + 2w (q x v) + 2 q x (q x v), with q the vector part.
    const double tx = 2.0 * (y * v.Z - z * v.Y);
    const double ty = 2.0 * (z * v.X - x * v.Z);
    const double tz = 2.0 * (x * v.Y - y * v.X);
    return {float(v.X + w * tx + (y * tz - z * ty)), float(v.Y + w * ty + (z * tx - x * tz)),
            float(v.Z + w * tz + (x * ty - y * tx))};
}

Quaternion Slerp(Quaternion a, Quaternion b, double s) {
    double dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (dot < 0.0) {  // q and -q are the same turn: take the nearer one
        b = {-b.w, -b.x, -b.y, -b.z};
        dot = -dot;
    }
    double ka = 1.0 - s, kb = s;
    if (dot < 0.9995) {
        const double angle = std::acos(dot);
        const double sinAngle = std::sin(angle);
        ka = std::sin((1.0 - s) * angle) / sinAngle;
        kb = std::sin(s * angle) / sinAngle;
    }
    Quaternion q{ka * a.w + kb * b.w, ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z};
    const double length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return {q.w / length, q.x / length, q.y / length, q.z / length};
}

}  // namespace testbed
