// The ticked world: fixed 1/120 s ticks, car paths, gravity, wheel rays, box-ball contacts,
// the hits' extra impulse, and flips.
#include "PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "../base/TimeSum.h"
#include "../host/WorldLimits.h"
#include "CarBody.h"
#include "HitResponse.h"
#include "VectorMath.h"

namespace testbed {

namespace {
constexpr float kTickSeconds = 1.0f / PhysicsWorld::kTicksPerSecond;
// A floor bounce slower than this settles: the ball comes to rest instead of shivering.
constexpr float kSettleSpeed = 2.0f * -PhysicsWorld::kGravity * kTickSeconds;
constexpr float kFloorTolerance = 0.01f;
// A solid sphere that starts to roll keeps 5/7 of its sliding speed: friction takes no more.
constexpr float kMostFloorFrictionShare = 2.0f / 7.0f;

Vector Clamped(Vector v, float most) {
    const float length = Length(v);
    return length > most ? v * (most / length) : v;
}
}  // namespace

WheelContacts CastWheels(const Actor& car, const Actor* ball) {
    const CarBody body(car.location, car.rotation);
    WheelContacts contacts;
    for (int i = 0; i < 4; ++i) {
        const WheelRay ray = body.Ray(i);
        const bool floor = RayTouchesFloor(ray);
        const bool onBall = ball && RayTouchesSphere(ray, ball->location, World::kBallRadius);
        contacts.floor += floor;
        contacts.ball += onBall;
        contacts.any += floor || onBall;
    }
    return contacts;
}

void PhysicsWorld::Start(int64_t nowNs) {
    running_ = true;
    startNs_ = nowNs;
    ticksRun_ = 0;
    touching_.clear();
    lastExtraTick_.clear();
}

int64_t PhysicsWorld::NextTickNs(int64_t nowNs) const { return *TickAfterNs(nowNs, 1); }

std::optional<int64_t> PhysicsWorld::TickSinceStartNs(int64_t tick) {
    int64_t whole = 0;
    if (__builtin_mul_overflow(tick / kTicksPerSecond, int64_t(1'000'000'000), &whole)) return std::nullopt;
    return TimeAfter(whole, tick % kTicksPerSecond * 1'000'000'000 / kTicksPerSecond);
}

int64_t PhysicsWorld::LastTickBy(int64_t elapsedNs) {
    if (elapsedNs <= 0) return 0;
    int64_t tick = elapsedNs / 1'000'000'000 * kTicksPerSecond +
                   elapsedNs % 1'000'000'000 * kTicksPerSecond / 1'000'000'000;
    while (tick > 0 && TickTimeNs(tick) > elapsedNs) --tick;
    for (;;) {
        const std::optional<int64_t> next = TickSinceStartNs(tick + 1);
        if (!next || *next > elapsedNs) return tick;
        ++tick;
    }
}

std::optional<int64_t> PhysicsWorld::TickAfterNs(int64_t nowNs, int64_t count) const {
    // Never tick 0: it is the start. A clock set back before the start waits for tick 1.
    int64_t tick = 0;
    if (__builtin_add_overflow(LastTickBy(nowNs - startNs_), count, &tick)) return std::nullopt;
    const std::optional<int64_t> sinceStart = TickSinceStartNs(tick);
    if (!sinceStart) return std::nullopt;
    return TimeAfter(startNs_, *sinceStart);
}

int64_t PhysicsWorld::TicksDueBy(int64_t nowNs) const {
    if (!running_) return 0;
    return std::max<int64_t>(0, LastTickBy(nowNs - startNs_) - ticksRun_);
}

void PhysicsWorld::FollowPath(std::string_view car, CarPath path, int64_t nowNs) {
    paths_.insert_or_assign(std::string(car), FollowedPath{std::move(path), nowNs});
}

MaybeRefused PhysicsWorld::Dodge(World& world, std::string_view name) {
    Actor* car = world.FindCar(name);
    if (!car) return Refuse("car dodge", "there is no car named '" + std::string(name) + "'");
    if (!OnPath(name)) return Refuse("car dodge", "a driven car dodges with controls: jump with a direction");
    if (CastWheels(*car, world.Find(world.ball())).any >= kWheelsForFlip)
        return Refuse("car dodge", "the car is on its wheels: a dodge needs the air");
    car->hasFlip = false;
    return std::nullopt;
}

void PhysicsWorld::AdvanceTo(World& world, int64_t nowNs, const TickSink& sink) {
    if (!running_) return;
    const int64_t last = LastTickBy(nowNs - startNs_);
    while (ticksRun_ < last) {
        ++ticksRun_;
        const TickReport report = RunTick(world, ticksRun_);
        if (sink) sink(report);
    }
}

void PhysicsWorld::MoveCar(Actor& car, int64_t nowNs, float dt) {
    if (auto it = paths_.find(car.name); it != paths_.end()) {
        const FollowedPath& followed = it->second;
        const double seconds = double(nowNs - followed.startNs) / 1e9;
        const PathPose pose = followed.path.At(seconds);
        car.location = pose.location;
        car.rotation = pose.rotation;
        car.velocity = pose.velocity;
        // Past its last key the car leaves the path and flies on with the path's last speed.
        if (seconds >= followed.path.endSeconds()) paths_.erase(it);
        return;
    }
    // Without a path the car falls to its resting height and stays there: nothing jumps.
    const bool onFloor = car.location.Z <= CarHitbox::kRestHeight + kFloorTolerance && car.velocity.Z <= 0;
    if (onFloor)
        car.velocity.Z = 0.0f;  // a car on the floor drives along it
    else
        car.velocity.Z += kGravity * dt;
    car.location = car.location + car.velocity * dt;
    if (car.location.Z < CarHitbox::kRestHeight + kFloorTolerance && car.velocity.Z <= 0) {
        car.location.Z = CarHitbox::kRestHeight;
        car.velocity.Z = 0.0f;
    }
}

void PhysicsWorld::MoveBall(Actor& ball, float dt) {
    ball.velocity.Z += kGravity * dt;
    ball.velocity = ball.velocity * std::pow(kBallDrag, dt);
    ball.location = ball.location + ball.velocity * dt;
    if (ball.location.Z < World::kBallRadius) {
        ball.location.Z = World::kBallRadius;
        if (ball.velocity.Z < 0) {
            // The floor's push is (1 + bounce) times the fall; its friction takes the
            // sliding speed by up to 0.35 times that push.
            const float push = -ball.velocity.Z * (1.0f + kBallBounce);
            ball.velocity.Z = -ball.velocity.Z * kBallBounce;
            const Vector slide{ball.velocity.X, ball.velocity.Y, 0.0f};
            const float slideSpeed = Length(slide);
            if (slideSpeed > 0.0f) {
                const float taken = std::min(kBallFloorFriction * push, kMostFloorFrictionShare * slideSpeed);
                ball.velocity.X -= slide.X / slideSpeed * taken;
                ball.velocity.Y -= slide.Y / slideSpeed * taken;
            }
        }
        if (ball.velocity.Z < kSettleSpeed) ball.velocity.Z = 0.0f;
    }
}

TickReport PhysicsWorld::RunTick(World& world, int64_t tick) {
    TickReport report;
    report.tick = tick;
    report.sinceStartNs = TickTimeNs(tick);
    // At or before the clock's reading that ran it: inside the range.
    const int64_t nowNs = TimeAfter(startNs_, report.sinceStartNs).value();

    const auto cars = world.Cars();
    for (const auto& [address, constCar] : cars) MoveCar(*world.FindMutable(address), nowNs, kTickSeconds);
    Actor* ball = world.FindMutable(world.ball());
    if (ball) MoveBall(*ball, kTickSeconds);

    // The wheels first: what they stand on this tick, before any contact moves the ball.
    for (const auto& [address, constCar] : cars) {
        Actor& car = *world.FindMutable(address);
        const WheelContacts wheels = CastWheels(car, ball);
        car.wheelsOnGround = (ground_ == GroundMeaning::Floor ? wheels.floor : wheels.any) > 0;
        if (wheels.any >= kWheelsForFlip) car.hasFlip = true;
    }

    Vector extra{};
    for (const auto& [address, constCar] : cars) {
        Actor& car = *world.FindMutable(address);
        bool& wasTouching = touching_[address];
        BoxContact contact;
        const CarBody body(car.location, car.rotation);
        if (ball) contact = body.Against(ball->location, World::kBallRadius);
        if (contact.touching) {
            // The extra impulse is worked out from the moment of contact, and added last.
            auto last = lastExtraTick_.find(address);
            if (last == lastExtraTick_.end() || tick - last->second >= 2) {
                extra = extra + ExtraImpulse(ball->location, car.location, ball->velocity - car.velocity,
                                             body.forward());
                lastExtraTick_[address] = tick;
            }
            // Out of the box's surface (a ball within the skin is left where it is), then
            // the contact's response.
            if (contact.depth > 0.0f) ball->location = ball->location + contact.normal * contact.depth;
            ball->velocity = ContactResponse(ball->velocity, car.velocity, contact.normal);
            if (!wasTouching) report.hits.push_back({car.name, address, contact.point});
        }
        wasTouching = contact.touching;
    }

    // The hits' extra impulse comes at the end of the tick, then the speed limits, then the
    // world's edge (a car flying on past its path's end stops there).
    if (ball) {
        ball->velocity = Clamped(ball->velocity + extra, kMaxBallSpeed);
        KeepInside(ball->location, ball->velocity);
    }
    for (const auto& [address, constCar] : cars) {
        Actor& car = *world.FindMutable(address);
        car.velocity = Clamped(car.velocity, kMaxCarSpeed);
        KeepInside(car.location, car.velocity);
    }
    return report;
}

}  // namespace testbed
