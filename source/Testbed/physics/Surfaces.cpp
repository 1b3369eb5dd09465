// The wheel rays against the arena's planes, the ball and the other cars' boxes.
#include "Surfaces.h"

#include <algorithm>
#include <cmath>

#include "VectorMath.h"

namespace testbed {

namespace {

// Half extents along the box's own axes, so the slab test takes each face as plus or minus one of
// these.
constexpr Vector kHalfBox{CarHitbox::kLength / 2, CarHitbox::kWidth / 2, CarHitbox::kHeight / 2};
// The sphere around a car's box: a ray that stays outside it misses the box.
const float kBoxReach = Length(kHalfBox);

// The comparison is strict, so on equal distances the earlier candidate stays: planes before the
// ball, the ball before cars.
void Keep(RayHit& best, const RayHit& candidate) {
    if (candidate.touching() && (!best.touching() || candidate.distance < best.distance)) best = candidate;
}

// The height over the plane is divided by the closing rate: 30 units up, a ray straight down has
// towards -1 and meets it at 30, while one slanted at 45 degrees has -0.707 and needs about 42.4.
RayHit AgainstPlane(const WheelRay& ray, const ArenaPlane& plane) {
    const float towards = Dot(plane.normal, ray.direction);
    // A ray parallel to the plane or leaving it stops here, which also keeps the division below
    // away from zero.
    if (towards >= 0.0f) return {};
    const float height = Dot(plane.normal, ray.from) - plane.offset;
    const float distance = height <= 0.0f ? 0.0f : height / -towards;
    if (distance > ray.length) return {};
    return {SurfaceKind::Arena, distance, ray.from + ray.direction * distance, plane.normal};
}

// Solves t^2 + 2bt + c = 0 for the distance t, a form that holds for a unit ray direction. The
// smaller root, -b - sqrt(b^2 - c), is where the ray enters the ball.
RayHit AgainstSphere(const WheelRay& ray, Vector centre, float radius) {
    const Vector m = ray.from - centre;
    const float c = Dot(m, m) - radius * radius;
    float distance = 0.0f;
    // With c at or below zero the ray starts in or on the ball, and the distance stays 0.
    if (c > 0.0f) {
        const float b = Dot(m, ray.direction);
        if (b > 0.0f) return {};
        const float discriminant = b * b - c;
        if (discriminant < 0.0f) return {};
        distance = -b - std::sqrt(discriminant);
        if (distance > ray.length) return {};
    }
    const Vector point = ray.from + ray.direction * distance;
    const Vector out = point - centre;
    const float length = Length(out);
    return {SurfaceKind::Ball, distance, point, length > 0.0f ? out / length : Vector{0, 0, 1}};
}

// The slab test in the box's own frame.
RayHit AgainstBox(const WheelRay& ray, const PlacedBox& box, int index) {
    const Vector from = box.axes.Unrotate(ray.from - box.centre);
    const Vector direction = box.axes.Unrotate(ray.direction);
    const float o[3] = {from.X, from.Y, from.Z};
    const float d[3] = {direction.X, direction.Y, direction.Z};
    const float h[3] = {kHalfBox.X, kHalfBox.Y, kHalfBox.Z};
    // Starting enter at 0 drops crossings behind the ray's start, and starting leave at the ray's
    // length drops those beyond its end.
    float enter = 0.0f, leave = ray.length;
    int axis = -1;
    float side = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // A ray almost parallel to this pair of faces would divide by nearly zero; it either lies
        // between them for its whole length or misses the box.
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < -h[i] || o[i] > h[i]) return {};
            continue;
        }
        float t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
        // A ray going up the axis enters by the low face, whose outward normal is -1; the swap
        // below marks one coming down, which enters by the high face.
        float faceSign = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            faceSign = 1.0f;
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
            side = faceSign;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return {};
    }
    // A ray starting inside the box leaves axis at -1, so it gets the box's own up direction as
    // its normal.
    Vector localNormal{0, 0, 1};
    if (axis == 0) localNormal = {side, 0, 0};
    if (axis == 1) localNormal = {0, side, 0};
    if (axis == 2) localNormal = {0, 0, side};
    RayHit hit{SurfaceKind::Car, enter, ray.from + ray.direction * enter, box.axes.Rotate(localNormal)};
    hit.car = index;
    return hit;
}

}  // namespace

std::vector<ArenaPlane> ArenaPlanes(Arena arena) {
    std::vector<ArenaPlane> planes{{{0, 0, 1}, 0.0f}};
    if (arena == Arena::Box) {
        // Offsets are negative because the normals point inwards: at Z 2000 the ceiling gives
        // -2000 + 2048, a height of 48 inside it.
        planes.push_back({{0, 0, -1}, -ArenaBox::kCeiling});
        planes.push_back({{1, 0, 0}, -ArenaBox::kSideWall});
        planes.push_back({{-1, 0, 0}, -ArenaBox::kSideWall});
        planes.push_back({{0, 1, 0}, -ArenaBox::kEndWall});
        planes.push_back({{0, -1, 0}, -ArenaBox::kEndWall});
    }
    return planes;
}

RayHit CastRay(const WheelRay& ray, const Surfaces& surfaces) {
    RayHit best;
    if (surfaces.planes)
        for (const ArenaPlane& plane : *surfaces.planes) Keep(best, AgainstPlane(ray, plane));
    if (surfaces.ball) {
        // Compares squared distances, without a square root, to skip a ball that the ray is too
        // short to reach.
        const Vector gap = *surfaces.ball - ray.from;
        const float reach = ray.length + World::kBallRadius;
        if (Dot(gap, gap) <= reach * reach) Keep(best, AgainstSphere(ray, *surfaces.ball, World::kBallRadius));
    }
    if (surfaces.cars) {
        for (int i = 0; i < int(surfaces.cars->size()); ++i) {
            const PlacedBox& box = (*surfaces.cars)[size_t(i)];
            const Vector gap = box.centre - ray.from;
            const float reach = ray.length + kBoxReach;
            if (i == surfaces.self || Dot(gap, gap) > reach * reach) continue;
            Keep(best, AgainstBox(ray, box, i));
        }
    }
    return best;
}

int WheelHits::Count(SurfaceKind kind) const {
    return int(std::count_if(std::begin(wheel), std::end(wheel), [kind](const RayHit& h) { return h.kind == kind; }));
}

int WheelHits::Touching() const {
    return int(std::count_if(std::begin(wheel), std::end(wheel), [](const RayHit& h) { return h.touching(); }));
}

WheelHits CastWheelRays(const CarBody& body, const Surfaces& surfaces) {
    WheelHits hits;
    for (int i = 0; i < 4; ++i) hits.wheel[i] = CastRay(body.Ray(i), surfaces);
    return hits;
}

}  // namespace testbed
