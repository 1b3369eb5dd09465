// The scripted camera and the projection the canvas and the renderer share.
#include "Camera.h"

#include <cmath>

namespace testbed {

namespace {
constexpr double kPi = 3.14159265358979323846;
double Radians(double degrees) { return degrees * kPi / 180.0; }

// Builds three unit vectors at right angles. `right` has no Z part, which keeps the horizon level
// at any pitch. Pitch 0 and yaw 0 give forward (1, 0, 0), right (0, 1, 0) and up (0, 0, 1).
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

// A width of 1280 at 90 degrees gives 640 / tan(45°) = 640 pixels.
double FocalOf(int width, float fovDegrees) { return (width / 2.0) / std::tan(Radians(fovDegrees) / 2.0); }
}  // namespace

// `flat` is never negative, so the pitch stays within -90 to 90 degrees. From the default location
// to the origin, dz is -420 and flat 1600: yaw 0, pitch about -14.7.
void Camera::LookAt(Vector target) {
    const double dx = double(target.X) - location.X;
    const double dy = double(target.Y) - location.Y;
    const double dz = double(target.Z) - location.Z;
    const double flat = std::sqrt(dx * dx + dy * dy);
    yawDegrees = float(std::atan2(dy, dx) * 180.0 / kPi);
    pitchDegrees = float(std::atan2(dz, flat) * 180.0 / kPi);
}

// Stores the inputs beside the results, so that the next comparison in Current() finds them equal
// and skips this work.
void Camera::Derive(const Inputs& inputs) const {
    derived_.axes = AxesOf(inputs.pitchDegrees, inputs.yawDegrees);
    derived_.focal = FocalOf(inputs.width, inputs.fovDegrees);
    derived_.inputs = inputs;
    derived_.valid = true;
}

Camera::Basis Camera::Axes() const { return Current().axes; }

double Camera::FocalPixels() const { return Current().focal; }

}  // namespace testbed
