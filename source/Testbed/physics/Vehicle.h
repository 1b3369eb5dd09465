// The game's rules for a driven car, on top of the rigid body: suspension, tyres, throttle and
// brakes, the sticky force, boost, jumps, dodges, air control and the car's self-righting.
//
// Each tick, before the rigid-body step, a car's rules change its velocities (as the impulses
// and accelerations of the tick) from what its wheel rays stand on and what its driver holds;
// the step then adds gravity and the contacts. Figures in game units, seconds and radians.
#pragma once

#include "../host/World.h"
#include "RigidBodies.h"
#include "Surfaces.h"

namespace testbed {

struct VehicleFigures {
    static constexpr float kThrottle = 1600.0f;          // u/s^2 at rest, by the speed curve
    static constexpr float kAirThrottle = 66.667f;       // along the nose, with no wheel down
    static constexpr float kBrake = 3500.0f;
    static constexpr float kCoast = 525.0f;
    static constexpr float kStopSpeed = 25.0f;           // below it a brake stops the car
    static constexpr float kAtRest = 1.0f;               // below it the throttle drives either way
    static constexpr float kBoostGround = 991.667f, kBoostAir = 1058.333f;
    static constexpr float kBoostPerSecond = 100.0f / 3.0f;
    static constexpr float kBoostMinSeconds = 0.1f;
    static constexpr float kJumpImpulse = 291.667f;
    static constexpr float kJumpAccel = 1458.333f;
    static constexpr float kJumpMaxSeconds = 0.2f, kJumpMinSeconds = 0.025f, kJumpEarlyScale = 0.62f;
    static constexpr float kFlipWindowSeconds = 1.25f;   // after the jump ends
    static constexpr float kDodgeImpulse = 500.0f;
    static constexpr float kDodgeDeadZone = 0.5f;        // |pitch| + |yaw| + |roll| that makes a dodge
    static constexpr float kFlipSeconds = 0.65f;
    static constexpr float kFlipPitchAccel = 224.0f, kFlipRollAccel = 260.0f;
    static constexpr float kFlipPitchLockSeconds = 0.3f;  // after the flip
    static constexpr float kFlipDampScale = 0.65f;
    static constexpr float kFlipDampStart = 0.15f, kFlipDampEnd = 0.21f;
    static constexpr float kStickyShare = 0.5f;          // of gravity, into the surface
    static constexpr float kSuspensionStiffness = 500.0f;
    static constexpr float kDampingCompress = 25.0f, kDampingRelax = 40.0f;
    static constexpr float kSuspensionScaleFront = 35.75f, kSuspensionScaleBack = 54.265f;
    static constexpr float kSideGrip = 0.2f;             // of the impulse that cancels side slip
    static constexpr float kMaxSpeed = 2300.0f, kMaxSpin = 5.5f;
};

// What a driven car carries from tick to tick besides its body.
struct VehicleState {
    // What the tyres act on this tick: the driver's throttle, steering and handbrake of the tick
    // before, and the car's forward speed as that tick began.
    // Boosting counts as full throttle, and reaches the tyres the same way.
    CarControls tyres;
    float tyreSpeed = 0.0f;
    bool tyresBoosting = false;
    bool jumpHeld = false;      // the jump button on the tick before
    bool jumping = false;
    float jumpSeconds = 0.0f;
    bool jumped = false;        // since the car last stood on its wheels
    float sinceJumpEnded = 0.0f;
    bool flipping = false;
    float flipSeconds = 0.0f;
    float sinceFlipEnded = 1e9f;
    float flipForward = 0.0f, flipSide = 0.0f;  // the dodge's direction in the car's axes
    bool boosting = false;
    float boostSeconds = 0.0f;
    float handbrake = 0.0f;     // rises while held, falls after
    bool autoFlipping = false;
    float autoFlipSeconds = 0.0f, autoFlipLength = 0.0f, autoFlipTurn = 0.0f;
};

// What the car's body touches besides its wheels: an arena plane within the contact skin.
struct BodyTouch {
    bool onArena = false;
    Vector normal{};
};
BodyTouch BodyAgainstArena(const CarBody& body, const std::vector<ArenaPlane>& planes);

// One tick of the car's rules: changes `body`'s velocities, the car's boost and flip. `carBody`
// is the body's box and wheels where it stands, `arena` the planes its body may lie on.
void DriveCar(VehicleState& state, BodyState& body, const CarBody& carBody, Actor& car, const WheelHits& wheels,
              const std::vector<ArenaPlane>& arena, float dt);

// After the rigid-body step: the car's speed and spin limits.
void ClampCar(BodyState& body);

}  // namespace testbed
