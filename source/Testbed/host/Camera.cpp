// The scripted camera and the projection the canvas and the renderer share.
#include "Camera.h"

#include <cmath>

namespace testbed {

namespace {
constexpr double kPi = 3.14159265358979323846;
double Radians(double degrees) { return degrees * kPi / 180.0; }
double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
}  // namespace

void Camera::LookAt(Vector target) {
    const double dx = double(target.X) - location.X;
    const double dy = double(target.Y) - location.Y;
    const double dz = double(target.Z) - location.Z;
    const double flat = std::sqrt(dx * dx + dy * dy);
    yawDegrees = float(std::atan2(dy, dx) * 180.0 / kPi);
    pitchDegrees = float(std::atan2(dz, flat) * 180.0 / kPi);
}

Camera::Basis Camera::Axes() const {
    const double p = Radians(pitchDegrees);
    const double y = Radians(yawDegrees);
    Basis b{};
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

double Camera::FocalPixels() const { return (width / 2.0) / std::tan(Radians(fovDegrees) / 2.0); }

Vector2F Camera::Project(Vector world) const {
    const Basis b = Axes();
    const double d[3] = {double(world.X) - location.X, double(world.Y) - location.Y,
                         double(world.Z) - location.Z};
    const double depth = Dot(d, b.forward);
    if (!(depth > 0.0)) return {-1.0f, -1.0f};
    const double f = FocalPixels();
    const double sx = width / 2.0 + f * Dot(d, b.right) / depth;
    const double sy = height / 2.0 - f * Dot(d, b.up) / depth;
    return {float(sx), float(sy)};
}

}  // namespace testbed
