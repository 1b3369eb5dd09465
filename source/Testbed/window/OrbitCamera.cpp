// The live window's mouse camera: orbit around a point and zoom towards it.
#include "OrbitCamera.h"

#include <algorithm>
#include <cmath>

namespace testbed {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0;
constexpr double kAheadDistance = 1500.0;   // pivot ahead of a camera that looks at the sky
constexpr double kFarthestFloor = 20000.0;  // farther floor points are not worth orbiting
}  // namespace

// The ball wins whenever the world has one; otherwise the pivot is a point on the view axis, so
// turning to face it does not swing the view.
Vector OrbitPivot(const Camera& camera, const World& world) {
    if (const Actor* ball = world.Find(world.ball())) return ball->location;
    const Camera::Basis axes = camera.Axes();
    double along = kAheadDistance;
    // Only a view tilted clearly downwards meets the floor ahead; the margin also keeps a level
    // view from dividing by almost zero.
    if (axes.forward[2] < -1e-3) {
        // The floor is the plane Z = 0: from height 500 with forward Z at -0.5, the ray reaches it
        // after 1000. A camera below the floor gets a negative value and keeps the default
        // distance.
        const double toFloor = -camera.location.Z / axes.forward[2];
        if (toFloor > 0.0 && toFloor < kFarthestFloor) along = toFloor;
    }
    return {float(camera.location.X + axes.forward[0] * along), float(camera.location.Y + axes.forward[1] * along),
            float(camera.location.Z + axes.forward[2] * along)};
}

// Converts the offset from the pivot to angles and a radius, changes the angles and rebuilds the
// position, so the radius survives repeated drags.
void OrbitCamera(Camera& camera, Vector pivot, double degreesAround, double degreesUp) {
    const double dx = double(camera.location.X) - pivot.X;
    const double dy = double(camera.location.Y) - pivot.Y;
    const double dz = double(camera.location.Z) - pivot.Z;
    const double flat = std::sqrt(dx * dx + dy * dy);
    // At least 1, so a camera sitting on the pivot still gets an offset and LookAt has a
    // direction.
    const double distance = std::max(std::sqrt(dx * dx + dy * dy + dz * dz), 1.0);
    const double around = std::atan2(dy, dx) + degreesAround * kDegrees;
    // The limits apply to the resulting elevation, not to the step, so a camera that starts
    // outside them is brought inside even by a zero step.
    const double elevation = std::clamp(std::atan2(dz, flat) + degreesUp * kDegrees, kOrbitMinElevation * kDegrees,
                                        kOrbitMaxElevation * kDegrees);
    camera.location = {float(pivot.X + distance * std::cos(elevation) * std::cos(around)),
                       float(pivot.Y + distance * std::cos(elevation) * std::sin(around)),
                       float(pivot.Z + distance * std::sin(elevation))};
    camera.LookAt(pivot);
}

// Moves along the view axis without turning the camera. The distance to the pivot becomes exactly
// the wanted one only when the camera faces the pivot.
void ZoomCamera(Camera& camera, Vector pivot, double factor) {
    const double dx = double(camera.location.X) - pivot.X;
    const double dy = double(camera.location.Y) - pivot.Y;
    const double dz = double(camera.location.Z) - pivot.Z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double wanted = std::clamp(distance * factor, kZoomMinDistance, kZoomMaxDistance);
    // Already past a limit: a zoom never pushes the camera the other way.
    if ((factor < 1.0 && wanted > distance) || (factor > 1.0 && wanted < distance)) return;
    // At distance 1000, a factor of 0.9 gives 100 forward if the limits allow 900; a factor above
    // 1 gives a negative move, backwards.
    const double move = distance - wanted;  // forward when closing in
    const Camera::Basis axes = camera.Axes();
    camera.location = {float(camera.location.X + axes.forward[0] * move),
                       float(camera.location.Y + axes.forward[1] * move),
                       float(camera.location.Z + axes.forward[2] * move)};
}

}  // namespace testbed
