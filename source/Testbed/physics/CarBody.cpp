// The car as a body: oriented hitbox, nearest point to a sphere, the wheels' face.
#include "CarBody.h"

#include <algorithm>
#include <cmath>

namespace testbed {

namespace {
constexpr Vector kHalf{CarHitbox::kLength / 2, CarHitbox::kWidth / 2, CarHitbox::kHeight / 2};

float Length(Vector v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }
}  // namespace

CarBody::CarBody(Vector origin, Orientation rotation)
    : origin_(origin), turn_(Quaternion::FromOrientation(rotation)),
      centre_(origin + turn_.Rotate(CarHitbox::kCentreOffset)) {}

void CarBody::Corners(Vector out[8]) const {
    int i = 0;
    for (float sx : {1.0f, -1.0f})
        for (float sy : {1.0f, -1.0f})
            for (float sz : {1.0f, -1.0f})
                out[i++] = centre_ + turn_.Rotate({sx * kHalf.X, sy * kHalf.Y, sz * kHalf.Z});
}

Vector CarBody::NearestPoint(Vector point) const {
    const Vector local = turn_.Unrotate(point - centre_);
    const Vector clamped{std::clamp(local.X, -kHalf.X, kHalf.X), std::clamp(local.Y, -kHalf.Y, kHalf.Y),
                         std::clamp(local.Z, -kHalf.Z, kHalf.Z)};
    return centre_ + turn_.Rotate(clamped);
}

BoxContact CarBody::Against(Vector sphereCentre, float radius) const {
    BoxContact contact;
    contact.point = NearestPoint(sphereCentre);
    const Vector gap = sphereCentre - contact.point;
    const float distance = Length(gap);
    if (distance > radius) return contact;
    contact.touching = true;
    contact.depth = radius - distance;
    // A centre inside the box has no nearest surface direction; push out through the roof.
    contact.normal = distance > 1e-4f ? gap / distance : turn_.Rotate({0, 0, 1});

    // The wheels' face is the one the centre lies beyond by the most.
    const Vector local = turn_.Unrotate(sphereCentre - centre_);
    const float below = -local.Z - kHalf.Z;
    contact.underside = below > 0.0f && below >= std::fabs(local.X) - kHalf.X &&
                        below >= std::fabs(local.Y) - kHalf.Y;
    return contact;
}

bool CarBody::Upright() const { return turn_.Rotate({0, 0, 1}).Z > 0.7f; }

}  // namespace testbed
