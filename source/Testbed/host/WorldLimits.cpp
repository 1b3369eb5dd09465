// The world's bounds: the checks on what comes in, and the edge that stops a body.
#include "WorldLimits.h"

#include <cmath>

#include "../base/Numbers.h"

namespace testbed {

namespace {

std::string Triple(const Vector& v) { return FloatText(v.X) + " " + FloatText(v.Y) + " " + FloatText(v.Z); }

}  // namespace

MaybeRefused CheckPosition(const Vector& position, std::string_view what) {
    // The test is a negated <= so that a NaN coordinate, for which the comparison is false, is
    // refused along with one that is too large.
    for (float coordinate : {position.X, position.Y, position.Z})
        if (!(std::fabs(coordinate) <= kFarthestCoordinate))
            return Refuse(std::string(what), "the position " + Triple(position) +
                                                 " lies outside the world (each coordinate within ±" +
                                                 FloatText(kFarthestCoordinate) + ")");
    return std::nullopt;
}

MaybeRefused CheckVelocity(const Vector& velocity, std::string_view what) {
    // The length is bounded, not each axis: 60000 on all three axes gives about 103923 and is
    // refused. Working in double keeps the squares of huge float components finite, and a NaN
    // length fails the negated test below.
    const double speed = std::hypot(double(velocity.X), double(velocity.Y), double(velocity.Z));
    if (!(speed <= kFastestSpeed))
        return Refuse(std::string(what), "the velocity " + Triple(velocity) + " is faster than the world allows (" +
                                             FloatText(kFastestSpeed) + " u/s)");
    return std::nullopt;
}

MaybeRefused CheckSpeed(double unitsPerSecond, std::string_view what) {
    // NaN is refused here too; the narrowing to float affects only the message, not the
    // comparison.
    if (!(unitsPerSecond <= kFastestSpeed))
        return Refuse(std::string(what), "a speed of " + FloatText(float(unitsPerSecond)) +
                                             " u/s is faster than the world allows (" + FloatText(kFastestSpeed) +
                                             " u/s)");
    return std::nullopt;
}

void KeepInside(Vector& position, Vector& velocity) {
    float* coordinates[] = {&position.X, &position.Y, &position.Z};
    float* speeds[] = {&velocity.X, &velocity.Y, &velocity.Z};
    for (int axis = 0; axis < 3; ++axis) {
        float& at = *coordinates[axis];
        float& speed = *speeds[axis];
        if (at > kFarthestCoordinate) {
            at = kFarthestCoordinate;
            // Only outward motion is cancelled, so a body already heading back can leave the edge:
            // at 1000250 with speed 500 it ends at 1000000 with speed 0, while a speed of -500 is
            // kept.
            if (speed > 0) speed = 0;
        } else if (at < -kFarthestCoordinate) {
            at = -kFarthestCoordinate;
            if (speed < 0) speed = 0;
        }
    }
}

}  // namespace testbed
