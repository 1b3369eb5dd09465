// Follow cameras: the chase and ball cameras that sit behind a car and ease after it, frame by frame.
#include "CameraFollow.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace testbed {

namespace {
constexpr double kPi = 3.14159265358979323846;
double Radians(double degrees) { return degrees * kPi / 180.0; }
double Degrees(double radians) { return radians * 180.0 / kPi; }

// An angle in degrees brought into [-180, 180), so that a turn is eased the short way round.
double Wrapped(double degrees) {
    double d = std::fmod(degrees + 180.0, 360.0);
    if (d < 0.0) d += 360.0;
    return d - 180.0;
}
}  // namespace

void CameraFollow::Follow(Mode mode, std::string car) {
    if (mode_ == Mode::Fixed) placed_ = false;
    if (mode_ == Mode::Fixed || car != car_) headed_ = false;
    mode_ = mode;
    car_ = std::move(car);
}

double CameraFollow::Heading(const Actor& car) {
    double heading = Wrapped(car.rotation.yaw);
    if (headed_ && std::abs(Wrapped(car.rotation.roll)) > 90.0) {
        const double other = Wrapped(heading + 180.0);
        if (std::abs(Wrapped(other - heading_)) < std::abs(Wrapped(heading - heading_))) heading = other;
    }
    heading_ = heading;
    headed_ = true;
    return heading;
}

CameraFollow::View CameraFollow::Target(const Actor& car, const World& world, double heading) const {
    // The heading alone, not the car's pitch or roll: a car that flips or lands on its roof does
    // not turn the view.
    double yaw = heading;
    double pitch = rig_.angleDegrees;
    const Actor* ball = mode_ == Mode::Ball ? world.Find(world.ball(), ActorKind::Ball) : nullptr;
    if (ball) {
        const double dx = double(ball->location.X) - car.location.X;
        const double dy = double(ball->location.Y) - car.location.Y;
        if (std::hypot(dx, dy) >= kBallLineMin) yaw = Degrees(std::atan2(dy, dx));
    }
    View v;
    const double r = Radians(yaw);
    v.location[0] = car.location.X - rig_.distance * std::cos(r);
    v.location[1] = car.location.Y - rig_.distance * std::sin(r);
    v.location[2] = double(car.location.Z) + rig_.height;
    v.yawDegrees = Wrapped(yaw);
    if (ball) {
        // Up or down to the ball from where the camera belongs; never straight up or down, where
        // the view's yaw would mean nothing.
        const double dx = ball->location.X - v.location[0];
        const double dy = ball->location.Y - v.location[1];
        const double dz = ball->location.Z - v.location[2];
        pitch = std::clamp(Degrees(std::atan2(dz, std::hypot(dx, dy))), -89.0, 89.0);
    }
    v.pitchDegrees = pitch;
    return v;
}

void CameraFollow::Update(Camera& camera, const World& world, double stepSeconds) {
    if (mode_ == Mode::Fixed) return;
    const Actor* car = world.Find(world.CarAddress(car_), ActorKind::Car);
    if (!car) return;
    const View target = Target(*car, world, Heading(*car));
    if (!placed_) {
        view_ = target;
        placed_ = true;
    } else {
        const double share = 1.0 - std::exp(-std::max(stepSeconds, 0.0) / kEaseSeconds);
        for (int i = 0; i < 3; ++i) view_.location[i] += share * (target.location[i] - view_.location[i]);
        view_.yawDegrees = Wrapped(view_.yawDegrees + share * Wrapped(target.yawDegrees - view_.yawDegrees));
        view_.pitchDegrees += share * (target.pitchDegrees - view_.pitchDegrees);
    }
    camera.location = Vector{float(view_.location[0]), float(view_.location[1]), float(view_.location[2])};
    camera.yawDegrees = float(view_.yawDegrees);
    camera.pitchDegrees = float(view_.pitchDegrees);
    camera.fovDegrees = rig_.fovDegrees;
}

}  // namespace testbed
