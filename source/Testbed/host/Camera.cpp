// The scripted camera and the projection the canvas and the renderer share.
#include "Camera.h"

#include <bit>
#include <cmath>

namespace testbed {

namespace {
constexpr double kPi = 3.14159265358979323846;
double Radians(double degrees) { return degrees * kPi / 180.0; }
double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Camera::Basis AxesOf(float pitchDegrees, float yawDegrees) {
    const double p = Radians(pitchDegrees);
    const double y = Radians(yawDegrees);
    Camera::Basis b{};
    b.forward[0] = std::cos(p) * std::cos(y);
    b.forward[1] = std::cos(p) * std::sin(y);
    b.forward[2] = std::sin(p);
    b.right[0] = -std::sin(y);
    b.right[1] = std::cos(y);
    b.right[2] = 0.0;
    // up = forward x right
    b.up[0] = b.forward[1] * b.right[2] - b.forward[2] * b.right[1];
    b.up[1] = b.forward[2] * b.right[0] - b.forward[0] * b.right[2];
    b.up[2] = b.forward[0] * b.right[1] - b.forward[1] * b.right[0];
    return b;
}

double FocalOf(int width, float fovDegrees) { return (width / 2.0) / std::tan(Radians(fovDegrees) / 2.0); }
}  // namespace

void Camera::LookAt(Vector target) {
    const double dx = double(target.X) - location.X;
    const double dy = double(target.Y) - location.Y;
    const double dz = double(target.Z) - location.Z;
    const double flat = std::sqrt(dx * dx + dy * dy);
    yawDegrees = float(std::atan2(dy, dx) * 180.0 / kPi);
    pitchDegrees = float(std::atan2(dz, flat) * 180.0 / kPi);
}

const Camera::Derived& Camera::Current() const {
    const uint32_t pitch = std::bit_cast<uint32_t>(pitchDegrees);
    const uint32_t yaw = std::bit_cast<uint32_t>(yawDegrees);
    const uint32_t fov = std::bit_cast<uint32_t>(fovDegrees);
    Derived& d = derived_;
    if (!d.valid || d.pitchBits != pitch || d.yawBits != yaw || d.fovBits != fov || d.width != width) {
        d.axes = AxesOf(pitchDegrees, yawDegrees);
        d.focal = FocalOf(width, fovDegrees);
        d.pitchBits = pitch;
        d.yawBits = yaw;
        d.fovBits = fov;
        d.width = width;
        d.valid = true;
    }
    return d;
}

Camera::Basis Camera::Axes() const { return Current().axes; }

double Camera::FocalPixels() const { return Current().focal; }

Vector2F Camera::Project(Vector world) const {
    const Derived& c = Current();
    const Basis& b = c.axes;
    const double d[3] = {double(world.X) - location.X, double(world.Y) - location.Y,
                         double(world.Z) - location.Z};
    const double depth = Dot(d, b.forward);
    if (!(depth > 0.0)) return {-1.0f, -1.0f};
    const double f = c.focal;
    const double sx = width / 2.0 + f * Dot(d, b.right) / depth;
    const double sy = height / 2.0 - f * Dot(d, b.up) / depth;
    return {float(sx), float(sy)};
}

}  // namespace testbed
