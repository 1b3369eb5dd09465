// The ticked world: fixed 1/120 s ticks, car paths, gravity, box-ball contacts and flips.
#include "PhysicsWorld.h"

#include <cmath>

#include "CarBody.h"

namespace testbed {

namespace {
constexpr float kTickSeconds = 1.0f / PhysicsWorld::kTicksPerSecond;
// A floor bounce slower than this settles: the ball comes to rest instead of shivering.
constexpr float kSettleSpeed = 2.0f * -PhysicsWorld::kGravity * kTickSeconds;
constexpr float kFloorTolerance = 0.01f;

float Dot(Vector a, Vector b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
}  // namespace

bool WheelsOnFloor(const Actor& car) {
    return car.location.Z <= CarHitbox::kRestHeight + kFloorTolerance &&
           CarBody(car.location, car.rotation).Upright();
}

void PhysicsWorld::Start(int64_t nowNs) {
    running_ = true;
    startNs_ = nowNs;
    ticksRun_ = 0;
    touching_.clear();
}

void PhysicsWorld::FollowPath(std::string_view car, CarPath path, int64_t nowNs) {
    paths_.insert_or_assign(std::string(car), FollowedPath{std::move(path), nowNs});
}

MaybeRefused PhysicsWorld::Dodge(World& world, std::string_view name) {
    Actor* car = world.FindCar(name);
    if (!car) return Refuse("car dodge", "there is no car named '" + std::string(name) + "'");
    if (WheelsOnFloor(*car)) return Refuse("car dodge", "the car is on its wheels: a dodge needs the air");
    car->hasFlip = false;
    return std::nullopt;
}

void PhysicsWorld::AdvanceTo(World& world, int64_t nowNs, const TickSink& sink) {
    if (!running_) return;
    while (startNs_ + TickTimeNs(ticksRun_ + 1) <= nowNs) {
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
    const bool onFloor = car.location.Z <= CarHitbox::kRestHeight + kFloorTolerance && car.velocity.Z <= 0;
    if (onFloor)
        car.velocity.Z = 0.0f;  // a car on the floor drives along it
    else
        car.velocity.Z += kGravity * dt;
    car.location = car.location + car.velocity * dt;
    if (car.location.Z < CarHitbox::kRestHeight) {
        car.location.Z = CarHitbox::kRestHeight;
        car.velocity.Z = 0.0f;
    }
}

void PhysicsWorld::MoveBall(Actor& ball, float dt) {
    ball.velocity.Z += kGravity * dt;
    ball.location = ball.location + ball.velocity * dt;
    if (ball.location.Z < World::kBallRadius) {
        ball.location.Z = World::kBallRadius;
        if (ball.velocity.Z < 0) ball.velocity.Z = -ball.velocity.Z * kBallBounce;
        if (ball.velocity.Z < kSettleSpeed) ball.velocity.Z = 0.0f;
    }
}

TickReport PhysicsWorld::RunTick(World& world, int64_t tick) {
    TickReport report;
    report.tick = tick;
    report.sinceStartNs = TickTimeNs(tick);
    const int64_t nowNs = startNs_ + report.sinceStartNs;

    const auto cars = world.Cars();
    for (const auto& [address, constCar] : cars) MoveCar(*world.FindMutable(address), nowNs, kTickSeconds);
    Actor* ball = world.FindMutable(world.ball());
    if (ball) MoveBall(*ball, kTickSeconds);

    for (const auto& [address, constCar] : cars) {
        Actor& car = *world.FindMutable(address);
        bool& wasTouching = touching_[address];
        BoxContact contact;
        if (ball) contact = CarBody(car.location, car.rotation).Against(ball->location, World::kBallRadius);
        if (contact.touching) {
            // The ball leaves the box's surface, and its closing speed along the contact
            // normal comes back reversed, scaled by the restitution. The scripted car is
            // not pushed: it is far heavier than the ball and follows its own path.
            ball->location = ball->location + contact.normal * contact.depth;
            const float closing = Dot(ball->velocity - car.velocity, contact.normal);
            if (closing < 0) ball->velocity = ball->velocity - contact.normal * ((1.0f + kRestitution) * closing);
            if (!wasTouching) report.hits.push_back({car.name, address, contact.point});
            // The wheels on the ball give the flip back: a flip reset.
            if (contact.underside) car.hasFlip = true;
        }
        wasTouching = contact.touching;
        car.wheelsOnGround = WheelsOnFloor(car);
        if (car.wheelsOnGround) car.hasFlip = true;
    }
    return report;
}

}  // namespace testbed
