// The ticked world's own cost: physics ticks per second with a ball and cars that keep meeting
// it, so every tick casts all the wheel rays and tests every box. The cars are keyed (on paths)
// or driven by their controls, as a player drives, from a fixed schedule: the same ticks on
// every run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "Testbed/physics/PhysicsWorld.h"

namespace {

using testbed::Actor;
using testbed::PhysicsWorld;
using testbed::World;

constexpr double kPi = std::numbers::pi;
constexpr int64_t kTickRate = PhysicsWorld::kTicksPerSecond;
constexpr float kCarRestHeight = 17.0f;  // a car's origin above the floor, standing on its wheels
constexpr Vector kBallServe{0, 0, 300};  // where the ball is brought back, over the cars
constexpr float kBallOut = 2000.0f;      // the ball is brought back once this far from the centre
constexpr float kCarOut = 3000.0f;       // a car is placed back once this far from the centre
constexpr int64_t kStuck = 3 * kTickRate;  // or once this many ticks without a wheel on the ground

std::string CarName(int c) { return c == 0 ? World::kLocalCarName : "car" + std::to_string(c); }

// Whether a body is farther than `radius` from the centre, across the floor.
bool FartherThan(const Vector& v, float radius) { return v.X * v.X + v.Y * v.Y > radius * radius; }
float Speed(const Vector& v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }

void ServeBallIfOut(World& world, const Actor& ball) {
    if (FartherThan(ball.location, kBallOut)) (void)world.PlaceBall(kBallServe);
}

// `cars` cars, each on a ring of keys around the ball's resting place, rising and falling so
// that boxes and wheel rays reach the ball now and then.
void TicksWithCars(benchmark::State& state) {
    const int cars = int(state.range(0));
    testbed::World world;
    world.SetState(testbed::GameState::OfflineGame);
    world.PlaceBall({0, 0, 300});
    PhysicsWorld physics;
    physics.Start(0);
    for (int c = 0; c < cars; ++c) {
        const std::string name = c == 0 ? "local" : "car" + std::to_string(c);
        world.PlaceCar(name, {-400, float(c * 20), 17});
        testbed::CarPath path;
        for (int k = 0; k <= 40; ++k) {
            const double angle = 2 * std::numbers::pi * (k / 8.0 + c / double(cars));
            const float radius = 60.0f + 40.0f * float(c % 3);
            (void)path.Add({k * 0.25, {radius * float(std::cos(angle)), radius * float(std::sin(angle)),
                                       17.0f + 150.0f * float(k % 2)},
                            {float(angle * 180 / std::numbers::pi) + 90, 0, float(k % 4 == 3 ? 180 : 0)}});
        }
        physics.FollowPath(name, std::move(path), 0);
    }
    int64_t tick = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        ++tick;
        physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(tick), [&](const testbed::TickReport& r) {
            hits += int64_t(r.hits.size());
        });
        // Keep the ball in play: back over the cars when it has flown off.
        testbed::Actor* ball = world.FindMutable(world.ball());
        if (std::hypot(ball->location.X, ball->location.Y) > 2000) {
            ball->location = {0, 0, 300};
            ball->velocity = {};
        }
    }
    state.SetItemsProcessed(state.iterations());  // one tick per iteration: items/s = ticks/s
    state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kIsRate);
}
BENCHMARK(TicksWithCars)->Arg(1)->Arg(4)->Arg(8);

// What the driven and keyed benchmarks count besides the ticks, so that a reader sees the cars
// drive: hits, ticks with no wheel on the ground, and how fast the cars go.
struct Tally {
    int64_t hits = 0;
    int64_t carTicks = 0;
    int64_t airborneCarTicks = 0;
    double speedSum = 0.0;
    int64_t placedBack = 0;

    void Look(const std::vector<Actor*>& cars) {
        for (const Actor* car : cars) {
            ++carTicks;
            airborneCarTicks += !car->wheelsOnGround;
            speedSum += Speed(car->velocity);
        }
    }
    void Report(benchmark::State& state) const {
        state.SetItemsProcessed(state.iterations());  // one tick per iteration: items/s = ticks/s
        state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kIsRate);
        if (carTicks == 0) return;
        // Shares of the cars' ticks and means over them, in play time, not in the machine's.
        state.counters["airborne"] = double(airborneCarTicks) / double(carTicks);
        state.counters["speed"] = speedSum / double(carTicks);
        state.counters["placed_per_min"] = double(placedBack) / (double(carTicks) / double(kTickRate * 60));
    }
};

// Car `c` of `count` at its place on a ring around the centre, nose to the centre, at rest.
Actor& PlaceOnRing(World& world, int c, int count) {
    constexpr float kRingRadius = 600.0f;
    const double angle = 2 * kPi * c / count;
    Actor& car = world.PlaceCar(CarName(c), {kRingRadius * float(std::cos(angle)),
                                             kRingRadius * float(std::sin(angle)), kCarRestHeight});
    car.rotation = {float(angle * 180 / kPi) + 180.0f, 0.0f, 0.0f};
    return car;
}

// A driver's schedule, the same on every run. Every car is on it, a share of the schedule's
// periods apart, so that the cars do not all jump at once:
//  - throttle held, with a quarter of a second of reverse every 5 s;
//  - the steer aims at the ball and weaves about that aim (a period of 3 s), so that the cars
//    go round the ball's area and into it; it is decided 30 times a second, as a pad is read,
//    and turns the nose in the air too (yaw);
//  - a jump press every 2 s: held for 6 ticks, then released;
//  - boost held for half a second every 4 s;
//  - pitch and roll bring the car level (wheels down) when it is in the air.
struct Driver {
    static constexpr int64_t kJumpEvery = 2 * kTickRate;
    static constexpr int64_t kJumpHeld = 6;
    static constexpr int64_t kReverseEvery = 5 * kTickRate;
    static constexpr int64_t kReverseFor = kTickRate / 4;
    static constexpr int64_t kBoostEvery = 4 * kTickRate;
    static constexpr int64_t kBoostFor = kTickRate / 2;
    static constexpr int64_t kSteerEvery = 4;
    static constexpr double kWeavePeriod = 3.0 * kTickRate;

    int64_t offset = 0;     // ticks this car is ahead on the schedule
    int64_t offGround = 0;  // ticks in a row without a wheel on the ground

    void Hold(Actor& car, const Vector& ball, int64_t tick) const {
        const int64_t t = tick + offset;
        testbed::CarControls& controls = car.controls;
        controls.throttle = t % kReverseEvery < kReverseFor ? -1.0f : 1.0f;
        controls.jump = t % kJumpEvery < kJumpHeld;
        controls.boost = t % kBoostEvery < kBoostFor;
        if (t % kSteerEvery == 0) {
            const double towardsBall =
                std::atan2(double(ball.Y - car.location.Y), double(ball.X - car.location.X)) * 180 / kPi;
            const double off = std::remainder(towardsBall - double(car.rotation.yaw), 360.0);  // -180..180
            const double weave = 0.6 * std::sin(2 * kPi * double(t) / kWeavePeriod);
            controls.steer = float(std::clamp(off / 45.0 + weave, -1.0, 1.0));
            controls.yaw = controls.steer;
            const bool inAir = !car.wheelsOnGround;
            const double pitch = std::remainder(double(car.rotation.pitch), 360.0);
            const double roll = std::remainder(double(car.rotation.roll), 360.0);
            controls.pitch = inAir ? float(std::clamp(-pitch / 45.0, -1.0, 1.0)) : 0.0f;
            controls.roll = inAir ? float(std::clamp(roll / 45.0, -1.0, 1.0)) : 0.0f;
        }
    }
};

// The ball and `cars` cars driven by their controls, starting on a ring around the ball and
// placed back on it when they wander off, or when they have had no wheel on the ground for 3 s
// (stuck on a roof or a side).
void TicksWithDrivenCars(benchmark::State& state) {
    const int count = int(state.range(0));
    World world;
    world.SetState(testbed::GameState::OfflineGame);
    (void)world.PlaceBall(kBallServe);
    std::vector<Actor*> cars;  // the world keeps its actors in place: the pointers stay good
    std::vector<Driver> drivers;
    for (int c = 0; c < count; ++c) {
        cars.push_back(&PlaceOnRing(world, c, count));
        drivers.push_back({c * Driver::kJumpEvery / count, 0});
    }
    Actor& ball = *world.FindMutable(world.ball());
    PhysicsWorld physics;
    physics.Start(0);
    int64_t tick = 0;
    Tally tally;
    for (auto _ : state) {
        for (int c = 0; c < count; ++c) drivers[size_t(c)].Hold(*cars[size_t(c)], ball.location, tick);
        ++tick;
        physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(tick), [&](const testbed::TickReport& r) {
            tally.hits += int64_t(r.hits.size());
        });
        tally.Look(cars);
        ServeBallIfOut(world, ball);
        for (int c = 0; c < count; ++c) {
            const Actor& car = *cars[size_t(c)];
            Driver& driver = drivers[size_t(c)];
            driver.offGround = car.wheelsOnGround ? 0 : driver.offGround + 1;
            if (!FartherThan(car.location, kCarOut) && driver.offGround <= kStuck) continue;
            PlaceOnRing(world, c, count);
            driver.offGround = 0;
            ++tally.placedBack;
        }
    }
    tally.Report(state);
}
BENCHMARK(TicksWithDrivenCars)->Arg(1)->Arg(4)->Arg(8);

// The ball and one keyed car that goes round a loop through the ball's resting place every
// 3 s, with a hop on the far side; the ball is served again at the start of each loop, so the
// car meets it on every one. The loop is keyed again from where it ended each time.
void TicksWithKeyedCar(benchmark::State& state) {
    constexpr double kLoopSeconds = 3.0;
    constexpr int kKeys = 16;
    constexpr float kLoopRadius = 500.0f;  // centred at (500, 0): it crosses the centre halfway
    testbed::CarPath loop;
    for (int k = 0; k <= kKeys; ++k) {
        const double angle = 2 * kPi * k / kKeys;  // from (1000, 0), anticlockwise
        const float hop = k == kKeys / 4 ? 120.0f : 0.0f;
        (void)loop.Add({kLoopSeconds * k / kKeys,
                        {kLoopRadius + kLoopRadius * float(std::cos(angle)), kLoopRadius * float(std::sin(angle)),
                         kCarRestHeight + hop},
                        {float(angle * 180 / kPi) + 90.0f, 0.0f, 0.0f}});
    }
    World world;
    world.SetState(testbed::GameState::OfflineGame);
    (void)world.PlaceBall(kBallServe);
    const std::vector<Actor*> cars{&world.PlaceCar(World::kLocalCarName, {2 * kLoopRadius, 0, kCarRestHeight})};
    Actor& ball = *world.FindMutable(world.ball());
    PhysicsWorld physics;
    physics.Start(0);
    int64_t tick = 0;
    Tally tally;
    for (auto _ : state) {
        if (!physics.OnPath(World::kLocalCarName)) {
            physics.FollowPath(World::kLocalCarName, loop, PhysicsWorld::TickTimeNs(tick));
            (void)world.PlaceBall(kBallServe);
        }
        ++tick;
        physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(tick), [&](const testbed::TickReport& r) {
            tally.hits += int64_t(r.hits.size());
        });
        tally.Look(cars);
        ServeBallIfOut(world, ball);
    }
    tally.Report(state);
}
BENCHMARK(TicksWithKeyedCar);

}  // namespace

BENCHMARK_MAIN();
