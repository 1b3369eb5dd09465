// What a wheel ray can stand on: the arena's planes, the ball's sphere and the other cars'
// boxes. The wheels are cast with this geometry of our own, not the rigid-body engine's ray
// test: four rays a car every tick would cost more than the rest of the tick.
#pragma once

#include <cstdint>
#include <vector>

#include "../host/World.h"
#include "CarBody.h"
#include "Rotation.h"

namespace testbed {

// The arena's surfaces: the open floor at Z 0, or that floor closed by a ceiling and four walls
// (no goals, no ramps).
enum class Arena { Floor, Box };
struct ArenaBox {
    static constexpr float kCeiling = 2048.0f;   // Z
    static constexpr float kSideWall = 4096.0f;  // X = +-
    static constexpr float kEndWall = 5120.0f;   // Y = +-
};

// A flat surface of the arena: points p with Dot(normal, p) >= offset are inside it.
struct ArenaPlane {
    Vector normal{};  // unit, pointing into the arena
    float offset = 0.0f;
};

// The planes of an arena: the floor, and for the box its ceiling and four walls.
std::vector<ArenaPlane> ArenaPlanes(Arena arena);

// A car's box as another car's wheels meet it.
struct PlacedBox {
    Vector centre{};
    Axes axes{};
};

enum class SurfaceKind : uint8_t { None, Arena, Ball, Car };

// Where a ray first meets a surface within its length.
struct RayHit {
    SurfaceKind kind = SurfaceKind::None;
    float distance = 0.0f;  // along the ray; 0 when it starts inside the surface
    Vector point{};
    Vector normal{};        // unit, out of the surface
    int car = -1;           // the car's index among the boxes, for SurfaceKind::Car

    bool touching() const { return kind != SurfaceKind::None; }
};

struct Surfaces {
    const std::vector<ArenaPlane>* planes = nullptr;
    const Vector* ball = nullptr;                // the ball's centre, when there is a ball
    const std::vector<PlacedBox>* cars = nullptr;  // every car's box; `self` is skipped
    int self = -1;
};

// The nearest surface the ray meets within its length. A plane is one-sided (only a ray going
// towards it meets it); a ray starting behind a plane, or inside the ball or a box, touches at 0.
RayHit CastRay(const WheelRay& ray, const Surfaces& surfaces);

// A car's four wheel rays cast at once (front left, front right, back left, back right).
struct WheelHits {
    RayHit wheel[4];

    int Count(SurfaceKind kind) const;
    int Touching() const;
};
WheelHits CastWheelRays(const CarBody& body, const Surfaces& surfaces);

}  // namespace testbed
