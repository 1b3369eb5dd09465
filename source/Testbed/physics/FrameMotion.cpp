// Per-frame motion: one step of velocity, gravity and floor bounces for the ball and the cars.
#include "FrameMotion.h"

#include "CarBody.h"
#include "PhysicsWorld.h"

namespace testbed {

namespace {
// Frozen: the draw logs of scripts with `motion on` were made with these values. Gravity and
// the ball's bounce are the ticked world's own; a car's floor is its rest height on its wheels.
constexpr float kGravity = PhysicsWorld::kGravity;
constexpr float kBallFloor = World::kBallRadius;
constexpr float kCarFloor = CarHitbox::kRestHeight;
// Unlike the ticked world, which lands a car dead, this motion bounces a falling car as it
// bounces the ball.
constexpr float kFloorBounce = PhysicsWorld::kBallBounce;

void MoveBody(Actor& body, float dt) {
    const bool airborne = body.kind == ActorKind::Ball || !body.wheelsOnGround;
    if (airborne)
        body.velocity.Z += kGravity * dt;
    else
        body.velocity.Z = 0.0f;  // a car on its wheels drives, it does not rise or sink
    body.location = body.location + body.velocity * dt;
    const float floorHeight = body.kind == ActorKind::Ball ? kBallFloor : kCarFloor;
    if (body.location.Z < floorHeight) {
        body.location.Z = floorHeight;
        body.velocity.Z = body.velocity.Z < 0 ? -body.velocity.Z * kFloorBounce : body.velocity.Z;
    }
}
}  // namespace

void FrameMotion::Step(World& world, int64_t stepNs) const {
    if (!on_) return;
    const float dt = float(double(stepNs) / 1e9);
    // Each body moves on its own, so the order does not matter.
    if (Actor* ball = world.FindMutable(world.ball())) MoveBody(*ball, dt);
    for (const auto& [address, car] : world.Cars()) MoveBody(*world.FindMutable(address), dt);
}

}  // namespace testbed
