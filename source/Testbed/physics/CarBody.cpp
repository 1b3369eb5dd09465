// The car as a body: oriented hitbox, nearest point to a sphere, the wheels' rays.
#include "CarBody.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace testbed {

namespace {
constexpr Vector kHalf{CarHitbox::kLength / 2, CarHitbox::kWidth / 2, CarHitbox::kHeight / 2};
}  // namespace

CarBody::CarBody(Vector origin, Orientation rotation) : CarBody(origin, Quaternion::FromOrientation(rotation), 0) {}

CarBody::CarBody(Vector origin, const Quaternion& turn, int)
    : origin_(origin), turn_(turn), axes_(Axes::Of(turn)), centre_(origin + axes_.Rotate(CarHitbox::kCentreOffset)) {}

void CarBody::Corners(Vector out[8]) const {
    int i = 0;
    for (float sx : {1.0f, -1.0f})
        for (float sy : {1.0f, -1.0f})
            for (float sz : {1.0f, -1.0f})
                out[i++] = centre_ + axes_.Rotate({sx * kHalf.X, sy * kHalf.Y, sz * kHalf.Z});
}

Vector CarBody::NearestPoint(Vector point) const {
    const Vector local = axes_.Unrotate(point - centre_);
    const Vector clamped{std::clamp(local.X, -kHalf.X, kHalf.X), std::clamp(local.Y, -kHalf.Y, kHalf.Y),
                         std::clamp(local.Z, -kHalf.Z, kHalf.Z)};
    return centre_ + axes_.Rotate(clamped);
}

BoxContact CarBody::Against(Vector sphereCentre, float radius) const {
    BoxContact contact;
    contact.point = NearestPoint(sphereCentre);
    const Vector gap = sphereCentre - contact.point;
    const float distance = Length(gap);
    if (distance > radius + CarHitbox::kContactSkin) return contact;
    contact.touching = true;
    contact.depth = radius - distance;
    // A centre inside the box has no nearest surface direction; push out through the roof.
    contact.normal = distance > 1e-4f ? gap / distance : axes_.z;
    return contact;
}

WheelRay CarBody::Ray(int wheel) const {
    const Wheel& w = kWheels[wheel];
    return {origin_ + axes_.Rotate(w.connection), axes_.z * -1.0f, w.rayLength};
}

bool RayTouchesFloor(const WheelRay& ray) {
    // The floor is one-sided: only a ray going down meets it.
    if (ray.direction.Z >= 0.0f) return false;
    return ray.from.Z <= ray.length * -ray.direction.Z;
}

bool RayTouchesSphere(const WheelRay& ray, Vector centre, float radius) {
    const Vector m = ray.from - centre;
    const float c = Dot(m, m) - radius * radius;
    if (c <= 0.0f) return true;
    const float b = Dot(m, ray.direction);
    if (b > 0.0f) return false;  // starting outside and pointing away
    const float discriminant = b * b - c;
    if (discriminant < 0.0f) return false;
    return -b - std::sqrt(discriminant) <= ray.length;
}

}  // namespace testbed
