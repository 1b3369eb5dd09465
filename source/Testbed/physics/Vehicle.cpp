// The driven car's rules, tick by tick.
#include "Vehicle.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>

#include "CarHitbox.h"
#include "PhysicsWorld.h"
#include "VectorMath.h"

namespace testbed {

namespace {

using F = VehicleFigures;

struct RulePoint {
    float at, value;
};

// Straight lines between the points, held flat beyond both ends. The points must rise in `at`,
// with no two equal, or the division fails. On the throttle curve a speed of 700 gives 1 - 0.9 *
// 700 / 1400 = 0.55.
template <size_t N>
float RuleCurve(const RulePoint (&points)[N], float at) {
    if (at <= points[0].at) return points[0].value;
    for (size_t i = 1; i < N; ++i) {
        if (at <= points[i].at) {
            const RulePoint& a = points[i - 1];
            const RulePoint& b = points[i];
            return a.value + (b.value - a.value) * (at - a.at) / (b.at - a.at);
        }
    }
    return points[N - 1].value;
}

// The engine's share of its full push, by speed.
constexpr RulePoint kThrottleCurve[] = {{0.0f, 1.0f}, {1400.0f, 0.1f}, {1410.0f, 0.0f}};
// The front wheels' steering angle by speed, and under a full handbrake.
constexpr RulePoint kSteerCurve[] = {{0.0f, 0.53356f},   {500.0f, 0.31930f},  {1000.0f, 0.18203f},
                                      {1500.0f, 0.10570f}, {1750.0f, 0.08507f}, {3000.0f, 0.03454f}};
constexpr RulePoint kHandbrakeSteerCurve[] = {{0.0f, 0.39235f}, {2500.0f, 0.12610f}};

// Zero has its own result, so a car at rest gets no coasting push in either direction.
float Sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

// The car's mass and inertia, and impulses on them.
struct Body {
    // A reference: each impulse lands in the caller's state at once, so a later PointVelocity sees
    // it. The axes are a copy and stay fixed while the velocities change.
    BodyState& state;
    Axes axes;
    Vector forward, right, up;

    Body(BodyState& s, const Axes& turned) : state(s), axes(turned), forward(axes.x), right(axes.y), up(axes.z) {}

    // The inertia is diagonal only in the car's own axes, so the torque is turned into them,
    // divided part by part and turned back.
    Vector InverseInertia(Vector torque) const {
        const Vector local = axes.Unrotate(torque);
        const Vector& i = RigidBodies::Figures::kCarInertia;
        return axes.Rotate({local.X / i.X, local.Y / i.Y, local.Z / i.Z});
    }
    Vector PointVelocity(Vector r) const { return state.velocity + Cross(state.angularVelocity, r); }
    void Impulse(Vector impulse, Vector r) {
        state.velocity = state.velocity + impulse / RigidBodies::Figures::kCarMass;
        state.angularVelocity = state.angularVelocity + InverseInertia(Cross(r, impulse));
    }
    // The impulse along `direction` at `r` that changes the point's speed along it by one unit.
    float UnitImpulse(Vector direction, Vector r) const {
        // Pushing at r moves the point by the mass and also by the turn it causes. With r zero or
        // along the direction the turn adds nothing, and the result is the mass itself, 180; any
        // other arm makes it smaller.
        const float k = 1.0f / RigidBodies::Figures::kCarMass + Dot(direction, Cross(InverseInertia(Cross(r, direction)), r));
        return 1.0f / k;
    }
    // An angular acceleration given in the car's own axes (X nose, Y right, Z up).
    void Spin(Vector localAcceleration, float dt) {
        state.angularVelocity = state.angularVelocity + axes.Rotate(localAcceleration) * dt;
    }
};

float RollRadians(const Quaternion& turn) {
    return turn.ToOrientation().roll * float(std::numbers::pi / 180.0);
}

// The mean of the surfaces' normals under the wheels down (zero with none down).
Vector GroundNormal(const WheelHits& wheels) {
    Vector sum{};
    for (const RayHit& hit : wheels.wheel)
        if (hit.touching()) sum = sum + hit.normal;
    return Normalized(sum);
}

// Each wheel down acts as a damped spring along its surface's normal, measured from the ray's hit
// distance.
void Suspension(Body& body, const WheelHits& wheels, float dt) {
    // Every wheel's push from the same state, then all of them at once.
    Vector impulses[4]{}, arms[4]{};
    for (int i = 0; i < 4; ++i) {
        const RayHit& hit = wheels.wheel[i];
        if (!hit.touching()) continue;
        const Wheel& wheel = kWheels[i];
        const bool front = i < 2;
        const float rest = front ? wheels::kFrontRest : wheels::kBackRest;
        // The ray's distance includes the wheel's radius, so that comes off to leave the spring's
        // length. The clamp limits the stretch or squeeze to kTravel, even for a ray that starts
        // inside a surface at distance 0.
        const float length =
            std::clamp(hit.distance - wheel.radius, rest - wheels::kTravel, rest + wheels::kTravel);
        const Vector r = hit.point - body.state.location;
        // Negative when the body closes on the surface. Subtracting it then adds to the push, with
        // the compression damping; when the body moves away, the relaxing damping takes force off.
        const float rate = Dot(hit.normal, body.PointVelocity(r));
        float force = (rest - length) * F::kSuspensionStiffness -
                      rate * (rate < 0.0f ? F::kDampingCompress : F::kDampingRelax);
        force *= front ? F::kSuspensionScaleFront : F::kSuspensionScaleBack;
        // A suspension can push but not pull. A wheel skipped here or above keeps a zero impulse,
        // which changes nothing when applied below.
        if (force > 0.0f) {
            impulses[i] = hit.normal * (force * dt);
            arms[i] = r;
        }
    }
    for (int i = 0; i < 4; ++i) body.Impulse(impulses[i], arms[i]);
}

// Throttle, brakes and the tyres' grip, wheel by wheel on a surface, at the height of the
// centre of mass.
void Tyres(Body& body, VehicleState& state, const WheelHits& wheels, float throttle, float forwardSpeed, int down,
           float dt) {
    const float speed = std::fabs(state.tyreSpeed);
    // The handbrake, 0 to 1, blends the two curves. At rest with full steer the angle is 0.534 rad
    // without it, 0.392 with it full and 0.463 halfway.
    const float steerAngle =
        state.tyres.steer *
        (RuleCurve(kSteerCurve, speed) * (1.0f - state.handbrake) + RuleCurve(kHandbrakeSteerCurve, speed) * state.handbrake);

    // The push along the car's wheels this tick, shared by the wheels down: a brake when the
    // throttle opposes the motion (a slow car stops dead, for that tick), else the engine, or
    // coasting without throttle.
    float push = 0.0f;
    const float rolling = std::fabs(forwardSpeed);
    if (throttle != 0.0f && rolling > F::kAtRest && Sign(throttle) != Sign(forwardSpeed)) {
        // Push is a change of speed, not a force. The minimum keeps a brake from driving the car
        // backwards, and at or below kStopSpeed the whole forward speed is taken off.
        push = rolling > F::kStopSpeed ? -Sign(forwardSpeed) * std::min(F::kBrake * dt, rolling) : -forwardSpeed;
    } else if (throttle != 0.0f) {
        // The curve reaches zero at 1410, so the engine adds nothing from there on. With one or
        // two wheels down the push drops to a quarter.
        push = F::kThrottle * RuleCurve(kThrottleCurve, speed) * throttle * dt;
        if (down < 3) push *= 0.25f;
    } else {
        push = -Sign(forwardSpeed) * std::min(F::kCoast * dt, rolling);
    }

    struct Pending {
        Vector impulse, r;
    };
    // Room for four wheels with two impulses each, one sideways and one along.
    Pending pending[8];
    int count = 0;
    const float steerCos = std::cos(steerAngle), steerSin = std::sin(steerAngle);
    for (int i = 0; i < 4; ++i) {
        const RayHit& hit = wheels.wheel[i];
        if (!hit.touching()) continue;
        const Vector axle0 = i < 2 ? body.right * steerCos - body.forward * steerSin : body.right;
        // The axle is laid flat on the surface, so that the grip has no part along the normal,
        // which is the suspension's. Crossing it with the normal then gives the rolling direction:
        // right crossed with up is forward.
        const Vector axle = Normalized(axle0 - hit.normal * Dot(axle0, hit.normal));
        const Vector along = Normalized(Cross(axle, hit.normal));
        Vector r = hit.point - body.state.location;
        // Dropping the arm's part along the car's up keeps side grip and engine push from tipping
        // a level car.
        r = r - body.up * Dot(r, body.up);
        const Vector velocity = body.PointVelocity(r);
        const float side = Dot(velocity, axle);
        const float total = Length(velocity);
        // The sideways share of the point's speed, 0 to 1. At 5 units/s or less it counts as no
        // slip, as the ratio would mean little there.
        const float slip = total > 5.0f ? std::fabs(side) / total : 0.0f;
        // Slip and handbrake both weaken side grip: full slip leaves 0.2 of it, a full handbrake
        // 0.1, and both together 0.02.
        const float sideGrip = F::kSideGrip * (1.0f - 0.8f * slip) * (1.0f - 0.9f * state.handbrake);
        // Without handbrake this is 1. With it full it is 0.5 plus 0.4 of the slip, so a slip of
        // 0.5 gives 0.7.
        const float alongGrip = 1.0f + ((0.5f + 0.4f * slip) - 1.0f) * state.handbrake;
        // The unit impulse times minus the side speed would stop this point's sideways motion if
        // it acted alone; the grip takes a share of that. It is stored, not applied, so that the
        // next wheels still read the unchanged velocity.
        pending[count++] = {axle * (-side * body.UnitImpulse(axle, r) * sideGrip), r};
        if (push != 0.0f)
            pending[count++] = {along * (push * alongGrip * RigidBodies::Figures::kCarMass / float(down)), r};
    }
    for (int i = 0; i < count; ++i) body.Impulse(pending[i].impulse, pending[i].r);
}

// Adds a share of gravity along the mean normal of the wheels' surfaces.
void Sticky(Body& body, const WheelHits& wheels, float throttle, float dt) {
    const Vector normal = GroundNormal(wheels);
    float share = F::kStickyShare;
    // The steeper the surface, the larger the added share: nothing on a level floor, where the
    // normal's Z is 1, and one whole gravity on a vertical wall. A slow car without throttle gets
    // just the base share.
    if (throttle != 0.0f || Length(body.state.velocity) > F::kStopSpeed) share += 1.0f - std::fabs(normal.Z);
    body.state.velocity = body.state.velocity + normal * (PhysicsWorld::kGravity * share * dt);
}

void Dodge(Body& body, VehicleState& state, const CarControls& c) {
    float forward = -c.pitch, side = c.yaw + c.roll;
    const float length = std::hypot(forward, side);
    forward /= length;
    side /= length;
    // Small parts of the normalised direction are dropped, so a slightly crooked stick gives a
    // straight dodge.
    if (std::fabs(forward) < 0.1f) forward = 0.0f;
    if (std::fabs(side) < 0.1f) side = 0.0f;
    // The nose is flattened onto the horizontal plane, so the dodge adds no vertical speed
    // whatever the car's pitch.
    const Vector heading = Normalized({body.forward.X, body.forward.Y, 0.0f});
    const Vector across{-heading.Y, heading.X, 0.0f};
    const float speed = std::fabs(Dot(body.state.velocity, heading)) / F::kMaxSpeed;
    // A backward dodge gains with speed: 1.07 times at rest, about 2.67 times at kMaxSpeed.
    // Sideways it runs from 1 to 1.9, and forward it stays at 1.
    const float forwardScale = forward >= 0.0f ? 1.0f : (1.0f + 1.5f * speed) * (16.0f / 15.0f);
    const float sideScale = 1.0f + 0.9f * speed;
    body.state.velocity = body.state.velocity + heading * (F::kDodgeImpulse * forward * forwardScale) +
                          across * (F::kDodgeImpulse * side * sideScale);
    state.flipping = true;
    state.flipSeconds = 0.0f;
    state.flipForward = forward;
    state.flipSide = side;
}

// Runs each tick while flipping, from the direction Dodge stored. A positive turn about the car's
// Y axis lowers the nose, so a forward flip pitches nose down.
void Flip(Body& body, VehicleState& state, const CarControls& c, float dt) {
    float pitch = state.flipForward;
    // Pulling against the flip's own pitch cancels that part of it.
    if (c.pitch * state.flipForward > 0.0f) pitch *= 1.0f - std::fabs(c.pitch);
    body.Spin({-F::kFlipRollAccel * state.flipSide, F::kFlipPitchAccel * pitch, 0.0f}, dt);
    // From kFlipDampStart to kFlipDampEnd vertical speed is cut both rising and falling; after
    // that, just while falling. The scale applies per call and doesn't involve dt, so a different
    // tick length would change its strength.
    if (state.flipSeconds >= F::kFlipDampStart &&
        (body.state.velocity.Z < 0.0f || state.flipSeconds < F::kFlipDampEnd))
        body.state.velocity.Z *= F::kFlipDampScale;
    state.flipSeconds += dt;
    // Zeroing sinceFlipEnded starts the pitch lock that AirControl reads; DriveCar counts it up
    // again once the flip is over.
    if (state.flipSeconds >= F::kFlipSeconds) {
        state.flipping = false;
        state.sinceFlipEnded = 0.0f;
    }
}

void AirControl(Body& body, const VehicleState& state, const CarControls& c, float dt) {
    const Vector spin = body.axes.Unrotate(body.state.angularVelocity);
    // During a flip and a moment after it the pitch input counts for nothing (so its damping is whole).
    const bool pitchLocked = state.flipping || state.sinceFlipEnded < F::kFlipPitchLockSeconds;
    const float input = pitchLocked ? 0.0f : c.pitch;
    // Nose up is a negative turn about Y, hence the minus on the input. Damping of pitch and yaw
    // fades as the input grows and is gone at full input.
    const float pitch = -12.46f * input - 2.876f * spin.Y * (1.0f - std::fabs(input));
    const float yaw = 9.11f * c.yaw - 1.917f * spin.Z * (1.0f - std::fabs(c.yaw));
    // Roll damping doesn't fade with the input, so a held full roll settles where the two balance,
    // near 38.35 / 4.794 = 8 rad/s, unless a clamp stops it sooner.
    const float roll = -38.35f * c.roll - 4.794f * spin.X;
    body.Spin({roll, pitch, yaw}, dt);
}

}  // namespace

// Returns the first plane in list order that a corner touches, not the deepest one. With the
// planes from ArenaPlanes, the floor wins over a wall in a corner.
BodyTouch BodyAgainstArena(const CarBody& body, const std::vector<ArenaPlane>& planes) {
    // No corner of the box reaches farther from its centre than half its diagonal.
    static const float reach =
        Length({CarHitbox::kLength / 2, CarHitbox::kWidth / 2, CarHitbox::kHeight / 2}) + CarHitbox::kContactSkin;
    Vector corners[8];
    bool cornersFound = false;
    for (const ArenaPlane& plane : planes) {
        if (Dot(plane.normal, body.centre()) - plane.offset > reach) continue;
        // The corners are worked out once, and just when some plane is near enough to need them.
        if (!cornersFound) body.Corners(corners), cornersFound = true;
        for (const Vector& corner : corners)
            if (Dot(plane.normal, corner) - plane.offset <= CarHitbox::kContactSkin) return {true, plane.normal};
    }
    return {};
}

// Changes velocities in state0 but not the pose, so the wheel hits and carBody must come from the
// same pose as state0. The order matters: tyres work from the controls saved by the previous call,
// while jumps, flips and boost use the current ones, which are saved at the end.
void DriveCar(VehicleState& state, BodyState& state0, const CarBody& carBody, Actor& car, const WheelHits& wheels,
              const std::vector<ArenaPlane>& arena, float dt) {
    const Axes& axes = carBody.axes();
    Body body(state0, axes);
    const CarControls& c = car.controls;
    const int down = wheels.Touching();
    // The speed the tyres feel: along the nose as it lies on the surface under the wheels.
    const Vector ground = GroundNormal(wheels);
    const Vector heading = down > 0 ? Normalized(body.forward - ground * Dot(body.forward, ground)) : body.forward;
    const float forwardSpeed = Dot(body.state.velocity, heading);
    const bool onGround = down >= 3;
    // True on the tick the button goes down, so holding jump can't spend the flip by itself.
    const bool jumpPress = c.jump && !state.jumpHeld;

    // Takes 0.2 s to pull fully and 0.5 s to let go, so grip returns gradually after a slide.
    state.handbrake = std::clamp(state.handbrake + (state.tyres.handbrake ? 5.0f : -2.0f) * dt, 0.0f, 1.0f);

    // Boost: at least its shortest burst once started, while there is boost left.
    if (c.boost && car.boost > 0.0f && !state.boosting) {
        state.boosting = true;
        state.boostSeconds = 0.0f;
    } else if (state.boosting && ((!c.boost && state.boostSeconds >= F::kBoostMinSeconds) || car.boost <= 0.0f)) {
        state.boosting = false;
    }
    const float throttle = state.tyresBoosting ? 1.0f : state.tyres.throttle;

    if (down > 0) {
        Suspension(body, wheels, dt);
        Sticky(body, wheels, throttle, dt);
        Tyres(body, state, wheels, throttle, forwardSpeed, down, dt);
    } else {
        body.state.velocity = body.state.velocity + body.forward * (F::kAirThrottle * throttle * dt);
    }

    // Self-righting: throttle on a few wheels, or with the body on the arena.
    // Whether the body lies on the arena: asked only when a rule needs it.
    std::optional<BodyTouch> lying;
    // Asked at most once a call. The answer holds for the rest of it because the pose doesn't
    // change here.
    auto touch = [&]() -> const BodyTouch& {
        if (!lying) lying = BodyAgainstArena(carBody, arena);
        return *lying;
    };
    if (throttle != 0.0f && ((down > 0 && down < 4) || (down == 0 && touch().onArena))) {
        const Vector normal = down > 0 ? ground : touch().normal;
        // Presses the car against the surface while the spin below turns its up direction towards
        // the normal.
        body.state.velocity = body.state.velocity - normal * (100.0f * dt);
        const Vector axis = Cross(body.up, normal);
        // When up and normal are nearly parallel or opposite, the cross product is too short to
        // give an axis, so no spin is added.
        if (Length(axis) > 1e-3f) body.state.angularVelocity = body.state.angularVelocity + Normalized(axis) * (80.0f * dt);
    }

    if (state.boosting) {
        body.state.velocity = body.state.velocity + body.forward * ((onGround ? F::kBoostGround : F::kBoostAir) * dt);
        state.boostSeconds += dt;
        car.boost = std::max(0.0f, car.boost - F::kBoostPerSecond * dt);
    }

    // Skipped while jumping, because the wheels can still touch just after take-off and the jump
    // would be forgotten.
    if (onGround && !state.jumping) {
        state.jumped = false;
        state.sinceJumpEnded = 0.0f;
    }
    if (jumpPress && onGround && !state.jumping) {
        state.jumping = true;
        state.jumped = true;
        state.jumpSeconds = 0.0f;
        body.state.velocity = body.state.velocity + body.up * F::kJumpImpulse;
    } else if (jumpPress && !onGround && !state.jumping && std::fabs(RollRadians(body.state.turn)) > 2.8f &&
               touch().onArena) {
        // Upside down on the arena: a push off it and a turn back onto the wheels.
        const float roll = RollRadians(body.state.turn);
        body.state.velocity = body.state.velocity - body.up * 200.0f;
        state.autoFlipping = true;
        state.autoFlipSeconds = 0.0f;
        // The time grows with the roll to undo: 0.4 s at a full half turn, about 0.36 s at the 2.8
        // rad threshold. The turn's sign opposes the roll.
        state.autoFlipLength = 0.4f * std::fabs(roll) / float(std::numbers::pi);
        state.autoFlipTurn = roll > 0.0f ? -50.0f : 50.0f;
    } else if (jumpPress && !onGround && !state.jumping && car.hasFlip &&
               (!state.jumped || state.sinceJumpEnded < F::kFlipWindowSeconds)) {
        // Enough stick makes this a dodge, otherwise a second jump along the car's up; either one
        // uses up the flip. A car that left the ground without jumping isn't held to the time
        // window.
        if (std::fabs(c.pitch) + std::fabs(c.yaw) + std::fabs(c.roll) >= F::kDodgeDeadZone)
            Dodge(body, state, c);
        else
            body.state.velocity = body.state.velocity + body.up * F::kJumpImpulse;
        car.hasFlip = false;
    }
    if (state.jumping) {
        // A tap still pushes for kJumpMinSeconds, and holding the button extends it up to
        // kJumpMaxSeconds. This also runs on the tick the jump starts, on top of its impulse.
        if (state.jumpSeconds < F::kJumpMaxSeconds && (c.jump || state.jumpSeconds < F::kJumpMinSeconds)) {
            const float scale = state.jumpSeconds < F::kJumpMinSeconds ? F::kJumpEarlyScale : 1.0f;
            body.state.velocity = body.state.velocity + body.up * (F::kJumpAccel * scale * dt);
            state.jumpSeconds += dt;
        } else {
            state.jumping = false;
            state.sinceJumpEnded = 0.0f;
        }
    } else if (state.jumped) {
        state.sinceJumpEnded += dt;
        // The window closes just for a car that jumped; one that rolled off an edge keeps its
        // flip.
        if (state.sinceJumpEnded >= F::kFlipWindowSeconds && !onGround) car.hasFlip = false;
    }

    if (state.flipping) Flip(body, state, c, dt);
    else state.sinceFlipEnded += dt;
    if (state.autoFlipping) {
        body.Spin({state.autoFlipTurn, 0.0f, 0.0f}, dt);
        state.autoFlipSeconds += dt;
        if (state.autoFlipSeconds >= state.autoFlipLength) state.autoFlipping = false;
    }
    // Also runs during a flip, so the yaw and roll inputs and the damping add to the flip's own
    // spin.
    if (down == 0) AirControl(body, state, c, dt);

    // Saved last, since the code above must still see the previous values: the tyres' delay and
    // the jump press both depend on it.
    state.tyres = c;
    state.tyreSpeed = forwardSpeed;
    state.tyresBoosting = state.boosting;
    state.jumpHeld = c.jump;
}

// Scales the whole vector, so the direction is kept: at twice the limit each part is halved.
// DriveCar doesn't call this, so its result can exceed both limits.
void ClampCar(BodyState& body) {
    const float speed = Length(body.velocity);
    if (speed > F::kMaxSpeed) body.velocity = body.velocity * (F::kMaxSpeed / speed);
    const float spin = Length(body.angularVelocity);
    if (spin > F::kMaxSpin) body.angularVelocity = body.angularVelocity * (F::kMaxSpin / spin);
}

}  // namespace testbed
