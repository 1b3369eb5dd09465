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

Vector Clamped(Vector v, float most) {
    const float length = Length(v);
    return length > most ? v * (most / length) : v;
}

bool Same(Vector a, Vector b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }
bool FiniteVector(Vector v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }
bool Finite(const BodyState& s) {
    return FiniteVector(s.location) && FiniteVector(s.velocity) && FiniteVector(s.angularVelocity) && std::isfinite(s.turn.w) &&
           std::isfinite(s.turn.x) && std::isfinite(s.turn.y) && std::isfinite(s.turn.z);
}

BodyState StateOf(const Actor& actor) {
    return {actor.location, Quaternion::FromOrientation(actor.rotation), actor.velocity, actor.angularVelocity};
}
}  // namespace

bool PhysicsWorld::Written::operator==(const Written& o) const {
    return Same(location, o.location) && Same(velocity, o.velocity) && Same(angularVelocity, o.angularVelocity) &&
           rotation.yaw == o.rotation.yaw && rotation.pitch == o.rotation.pitch && rotation.roll == o.rotation.roll;
}

WheelContacts CastWheels(const Actor& car, const Actor* ball, Arena arena) {
    const std::vector<ArenaPlane> planes = ArenaPlanes(arena);
    const Surfaces surfaces{&planes, ball ? &ball->location : nullptr, nullptr, -1};
    const WheelHits hits = CastWheelRays(CarBody(car.location, car.rotation), surfaces);
    return {hits.Count(SurfaceKind::Arena), hits.Count(SurfaceKind::Ball), hits.Touching()};
}

void PhysicsWorld::Start(int64_t nowNs) {
    running_ = true;
    startNs_ = nowNs;
    ticksRun_ = 0;
    bodies_ = std::make_unique<RigidBodies>(arena_);
    cars_.clear();
    ball_.reset();
    ballAddress_ = 0;
    // A path under way goes on from where its car is: its next move is no jump.
    for (auto& [name, followed] : paths_) followed.begun = false;
}

void PhysicsWorld::SetArena(Arena arena) {
    arena_ = arena;
    planes_ = ArenaPlanes(arena);
    if (bodies_) bodies_->SetArena(arena);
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
    paths_.insert_or_assign(std::string(car), FollowedPath{std::move(path), nowNs, false});
}

MaybeRefused PhysicsWorld::Dodge(World& world, std::string_view name) {
    Actor* car = world.FindCar(name);
    if (!car) return Refuse("car dodge", "there is no car named '" + std::string(name) + "'");
    if (!OnPath(name)) return Refuse("car dodge", "a driven car dodges with controls: jump with a direction");
    if (CastWheels(*car, world.Find(world.ball()), arena_).any >= kWheelsForFlip)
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

void PhysicsWorld::SyncBodies(World& world) {
    // The ball: added, removed or changed by the script since the last tick.
    Actor* ball = world.FindMutable(world.ball());
    if (ball_ && (!ball || ballAddress_ != world.ball())) {
        bodies_->Remove(*ball_);
        ball_.reset();
        for (CarSlot& slot : cars_) slot.wheelsFresh = false;
    }
    if (ball) {
        const Written now{ball->location, ball->velocity, ball->angularVelocity, ball->rotation};
        if (!ball_) {
            ball_ = bodies_->AddBall(StateOf(*ball));
            ballAddress_ = world.ball();
            for (CarSlot& slot : cars_) slot.wheelsFresh = false;
        } else if (!(now == ballWritten_)) {
            bodies_->Place(*ball_, StateOf(*ball));
            for (CarSlot& slot : cars_) slot.wheelsFresh = false;
        }
    }

    // The cars, in the world's order: new ones get a body, gone ones lose theirs.
    const auto cars = world.Cars();
    bool same = cars.size() == cars_.size();
    for (size_t i = 0; same && i < cars.size(); ++i) same = cars[i].first == cars_[i].address;
    if (!same) {
        std::vector<CarSlot> slots;
        slots.reserve(cars.size());
        for (const auto& entry : cars) {
            const uintptr_t address = entry.first;
            const Actor* car = entry.second;
            auto kept = std::find_if(cars_.begin(), cars_.end(), [address](const CarSlot& s) { return s.address == address; });
            if (kept != cars_.end()) {
                slots.push_back(std::move(*kept));
                kept->address = 0;
                continue;
            }
            CarSlot slot;
            slot.address = address;
            slot.state = StateOf(*car);
            slot.body = bodies_->AddCar(slot.state);
            slot.written = {car->location, car->velocity, car->angularVelocity, car->rotation};
            slots.push_back(std::move(slot));
        }
        for (const CarSlot& gone : cars_)
            if (gone.address) bodies_->Remove(gone.body);
        cars_ = std::move(slots);
        for (CarSlot& slot : cars_) slot.wheelsFresh = false;
    }
    for (CarSlot& slot : cars_) {
        slot.actor = world.FindMutable(slot.address);
        const Actor& car = *slot.actor;
        const Written now{car.location, car.velocity, car.angularVelocity, car.rotation};
        if (!(now == slot.written)) {
            slot.state = StateOf(car);
            bodies_->Place(slot.body, slot.state);
            slot.vehicle = {};
            slot.wheelsFresh = false;
        }
    }
}

void PhysicsWorld::MoveOnPath(CarSlot& slot, Actor& car, int64_t nowNs) {
    auto it = paths_.find(car.name);
    if (it == paths_.end()) {
        if (slot.kinematic) {
            bodies_->SetKinematic(slot.body, false);
            slot.kinematic = false;
        }
        return;
    }
    FollowedPath& followed = it->second;
    const double seconds = double(nowNs - followed.startNs) / 1e9;
    const PathPose pose = followed.path.At(seconds);
    if (!slot.kinematic) {
        bodies_->SetKinematic(slot.body, true);
        slot.kinematic = true;
    }
    const Quaternion turn = Quaternion::FromOrientation(pose.rotation);
    if (!followed.begun) {
        // Set on the path: a jump to where the path was a tick ago, so that the body's first
        // move (its speed, to the rigid bodies) is the path's own and not the jump.
        const PathPose before = followed.path.At(seconds - 1.0 / kTicksPerSecond);
        bodies_->Place(slot.body, {before.location, Quaternion::FromOrientation(before.rotation), {}, {}});
        followed.begun = true;
    }
    bodies_->MoveKinematic(slot.body, pose.location, turn);
    car.location = pose.location;
    car.rotation = pose.rotation;
    car.velocity = pose.velocity;
    car.angularVelocity = {};
    slot.pathVelocity = pose.velocity;
    // Past its last key the car leaves the path and flies on with the path's last speed.
    slot.leavesPath = seconds >= followed.path.endSeconds();
    if (slot.leavesPath) paths_.erase(it);
}

TickReport PhysicsWorld::RunTick(World& world, int64_t tick) {
    TickReport report;
    report.tick = tick;
    report.sinceStartNs = TickTimeNs(tick);
    // At or before the clock's reading that ran it: inside the range.
    const int64_t nowNs = TimeAfter(startNs_, report.sinceStartNs).value();

    SyncBodies(world);
    Actor* ball = world.FindMutable(world.ball());

    // The cars' bodies as the tick begins (a car on a path already at its pose for the tick).
    for (CarSlot& slot : cars_) MoveOnPath(slot, *slot.actor, nowNs);
    carBodies_.clear();
    boxes_.clear();
    for (CarSlot& slot : cars_) {
        const Actor& car = *slot.actor;
        if (slot.kinematic) {
            carBodies_.emplace_back(car.location, car.rotation);
        } else {
            // The body as the last tick left it (or as the script put it since).
            carBodies_.push_back(CarBody::Turned(slot.state.location, slot.state.turn));
        }
        boxes_.push_back({carBodies_.back().centre(), carBodies_.back().axes()});
    }

    // Driven cars: their rules set their velocities for the step.
    for (size_t i = 0; i < cars_.size(); ++i) {
        CarSlot& slot = cars_[i];
        if (slot.kinematic) continue;
        Actor& car = *slot.actor;
        const CarBody& body = carBodies_[i];
        // What the wheels stand on: as the last tick left them, unless the car was moved since.
        if (!slot.wheelsFresh) {
            const Surfaces surfaces{&planes_, ball ? &ball->location : nullptr, &boxes_, int(i)};
            slot.wheels = CastWheelRays(body, surfaces);
        }
        DriveCar(slot.vehicle, slot.state, body, car, slot.wheels, planes_, kTickSeconds);
        bodies_->SetVelocity(slot.body, slot.state.velocity, slot.state.angularVelocity);
        car.velocity = slot.state.velocity;
    }

    // The hits: a box within the skin of the ball, as the step begins.
    Vector extra{};
    for (size_t i = 0; i < cars_.size() && ball; ++i) {
        CarSlot& slot = cars_[i];
        const Actor& car = *slot.actor;
        const CarBody& body = carBodies_[i];
        const BoxContact contact = body.Against(ball->location, World::kBallRadius);
        if (contact.touching) {
            // The extra impulse is worked out from the moment of contact, and added last.
            if (tick - slot.lastExtraTick >= 2) {
                extra = extra + ExtraImpulse(ball->location, car.location, ball->velocity - car.velocity, body.forward());
                slot.lastExtraTick = tick;
            }
            if (!slot.touching) report.hits.push_back({car.name, slot.address, contact.point});
        }
        slot.touching = contact.touching;
    }

    bodies_->Step();
    WriteBack(ball, extra);
    return report;
}

void PhysicsWorld::WriteBack(Actor* ball, const Vector& extra) {
    if (ball && ball_) {
        BodyState state = bodies_->State(*ball_);
        state.velocity = Clamped(state.velocity + extra, kMaxBallSpeed);
        state.angularVelocity = Clamped(state.angularVelocity, kMaxBallSpin);
        if (Finite(state)) {
            bodies_->SetVelocity(*ball_, state.velocity, state.angularVelocity);
        } else {  // the engine lost the ball: it stays where the world last had it, still
            state = {ball->location, {}, {}, {}};
            bodies_->Place(*ball_, state);
        }
        ball->location = state.location;
        ball->velocity = state.velocity;
        ball->angularVelocity = state.angularVelocity;
        ballWritten_ = {ball->location, ball->velocity, ball->angularVelocity, ball->rotation};
        KeepInside(ball->location, ball->velocity);
    }
    for (size_t i = 0; i < cars_.size(); ++i) {
        CarSlot& slot = cars_[i];
        Actor& car = *slot.actor;
        if (slot.kinematic) {
            if (slot.leavesPath) {
                bodies_->SetKinematic(slot.body, false);
                slot.kinematic = false;
                slot.leavesPath = false;
                bodies_->SetVelocity(slot.body, slot.pathVelocity, {});
                slot.vehicle = {};
                slot.state = {car.location, Quaternion::FromOrientation(car.rotation), slot.pathVelocity, {}};
            }
        } else {
            BodyState& state = slot.state;
            state = bodies_->State(slot.body);
            ClampCar(state);
            if (Finite(state)) {
                bodies_->SetVelocity(slot.body, state.velocity, state.angularVelocity);
            } else {  // as for the ball: the car stays where the world last had it, still
                state = {car.location, Quaternion::FromOrientation(car.rotation), {}, {}};
                bodies_->Place(slot.body, state);
            }
            car.location = state.location;
            car.rotation = state.turn.ToOrientation();
            car.velocity = state.velocity;
            car.angularVelocity = state.angularVelocity;
        }
        car.velocity = Clamped(car.velocity, VehicleFigures::kMaxSpeed);
        slot.written = {car.location, car.velocity, car.angularVelocity, car.rotation};
        slot.wheelsFresh = true;
        carBodies_[i] = slot.kinematic ? CarBody(car.location, car.rotation) : CarBody::Turned(slot.state.location, slot.state.turn);
        boxes_[i] = {carBodies_[i].centre(), carBodies_[i].axes()};
        KeepInside(car.location, car.velocity);
    }

    // What the wheels stand on once the tick is done: the host's wheels on the ground, and the
    // flip back on three rays; a driven car's next tick starts from it.
    for (size_t i = 0; i < cars_.size(); ++i) {
        CarSlot& slot = cars_[i];
        Actor& car = *slot.actor;
        const Surfaces surfaces{&planes_, ball ? &ball->location : nullptr, &boxes_, int(i)};
        slot.wheels = CastWheelRays(carBodies_[i], surfaces);
        const int ground =
            ground_ == GroundMeaning::Floor ? slot.wheels.Count(SurfaceKind::Arena) : slot.wheels.Touching();
        car.wheelsOnGround = ground > 0;
        if (slot.wheels.Touching() >= kWheelsForFlip) car.hasFlip = true;
    }
}

}  // namespace testbed
