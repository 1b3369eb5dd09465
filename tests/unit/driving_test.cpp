// Driven cars on the rigid-body world: the same controls from the same state as the game's own
// physics, and the figures it gives (speeds in u/s, heights in game units, ticks of 1/120 s);
// cars meeting each other, keyed cars among driven ones, and the arena's walls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Testbed/physics/PhysicsWorld.h"
#include "Testbed/physics/VectorMath.h"

namespace {

using namespace testbed;

// A car's speeds are checked within 3 u/s (a car 3 u/s off for 2 s is 6 units away), event
// ticks within one, heights within a unit.
constexpr float kSpeed = 3.0f;

float Horizontal(Vector v) { return std::hypot(v.X, v.Y); }

// One tick of a driven run, as the world shows it after the tick.
struct Seen {
    Vector location, velocity, ball;
    Orientation rotation;
    bool onGround = true;
    bool hit = false;
    float boost = 0.0f;
};

// The car at rest, settled on its wheels, as the game's car stands: origin 17.032 above the
// floor, nose 0.549 degrees down.
struct DrivenRun {
    World world;
    PhysicsWorld physics;
    std::vector<Seen> ticks{Seen{}};  // ticks[k] is tick k; tick 0 is the start

    explicit DrivenRun(float boost = Actor::kBoostWhenPlaced, std::optional<Vector> ball = {}) {
        world.SetState(GameState::OfflineGame);
        Actor& car = world.PlaceCar("local", {0.163f, 0, 17.032f});
        car.rotation = {0, -0.549f, 0};
        car.boost = boost;
        if (ball) (void)world.PlaceBall(*ball);
        physics.Start(0);
    }
    Actor& car() { return *world.FindCar("local"); }

    void Drive(int count, const std::function<CarControls(int tick)>& controls) {
        for (int k = int(ticks.size()); count-- > 0; ++k) {
            car().controls = controls(k);
            bool hit = false;
            physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(k), [&](const TickReport& r) { hit |= !r.hits.empty(); });
            const Actor* ballActor = world.Find(world.ball());
            ticks.push_back({car().location, car().velocity, ballActor ? ballActor->velocity : Vector{},
                             car().rotation, car().wheelsOnGround, hit, car().boost});
        }
    }
    // The first tick from `from` on where `seen` holds.
    std::optional<int> First(const std::function<bool(const Seen&)>& seen, int from = 1) const {
        for (int k = from; k < int(ticks.size()); ++k)
            if (seen(ticks[size_t(k)])) return k;
        return std::nullopt;
    }
};

void ExpectTick(std::optional<int> actual, int expected, const char* what) {
    ASSERT_TRUE(actual) << what << ": never";
    EXPECT_NEAR(*actual, expected, 1) << what;
}

TEST(DrivingLikeTheGame, ThrottleFromRestReachesTheGamesSpeedsAndItsTopSpeed) {
    DrivenRun run;
    run.Drive(360, [](int) { return CarControls{.throttle = 1}; });
    EXPECT_NEAR(run.ticks[60].velocity.X, 623.6f, kSpeed);
    EXPECT_NEAR(run.ticks[120].velocity.X, 1002.1f, kSpeed);
    EXPECT_NEAR(run.ticks[240].velocity.X, 1360.4f, kSpeed);
    float fastest = 0.0f;
    for (const Seen& s : run.ticks) fastest = std::max(fastest, Length(s.velocity));
    EXPECT_LE(fastest, 1410.1f) << "the engine gives nothing past 1410";
    for (int k = 319; k <= 360; ++k) EXPECT_GE(Length(run.ticks[size_t(k)].velocity), 1409.9f) << "at top speed, tick " << k;
    EXPECT_NEAR(run.ticks[360].location.Z, 17.032f, 0.01f) << "still on its wheels";
}

TEST(DrivingLikeTheGame, BoostAddsItsPushUpToTheCarsSpeedLimitAndRunsOut) {
    DrivenRun run(100.0f);
    run.Drive(360, [](int) { return CarControls{.throttle = 1, .boost = true}; });
    EXPECT_NEAR(run.ticks[120].velocity.X, 1617.4f, kSpeed);
    ExpectTick(run.First([](const Seen& s) { return s.velocity.X >= 2299.99f; }), 204, "at 2300");
    for (const Seen& s : run.ticks) EXPECT_LE(Length(s.velocity), 2300.01f);
    ExpectTick(run.First([](const Seen& s) { return s.boost <= 0.0f; }), 359, "boost empty");
}

TEST(DrivingLikeTheGame, AJumpHeldItsLongestRisesToTheGamesApexAndLands) {
    DrivenRun run;
    run.Drive(300, [](int k) { return CarControls{.jump = k <= 24}; });
    ExpectTick(run.First([](const Seen& s) { return !s.onGround; }), 5, "off the ground");
    int apex = 0;
    for (int k = 1; k < int(run.ticks.size()); ++k)
        if (run.ticks[size_t(k)].location.Z > run.ticks[size_t(apex)].location.Z) apex = k;
    EXPECT_NEAR(run.ticks[size_t(apex)].location.Z, 231.80f, 1.0f);
    EXPECT_NEAR(apex, 104, 1);
    const std::optional<int> landed = run.First([](const Seen& s) { return s.onGround; }, 10);
    ExpectTick(landed, 199, "landing");
    EXPECT_NEAR(run.ticks[size_t(*landed)].velocity.Z, -514.0f, kSpeed);
}

TEST(DrivingLikeTheGame, AForwardDodgeAddsItsSpeedFlipsTheCarOnceAndItLandsLevel) {
    DrivenRun run;
    const auto dodging = [](int k) { return k >= 30 && k < 36; };
    run.Drive(300, [&](int k) {
        return CarControls{.pitch = dodging(k) ? -1.0f : 0.0f, .jump = k <= 24 || dodging(k)};
    });
    EXPECT_NEAR(Horizontal(run.ticks[29].velocity), 2.3f, 1.0f) << "the jump's own drift";
    EXPECT_NEAR(Horizontal(run.ticks[30].velocity), 502.3f, kSpeed);
    bool overTheTop = false;
    for (int k = 30; k < 180; ++k) overTheTop |= std::fabs(run.ticks[size_t(k)].rotation.roll) > 170.0f;
    EXPECT_TRUE(overTheTop) << "the nose went over: one forward flip";
    const std::optional<int> landed = run.First([](const Seen& s) { return s.onGround; }, 31);
    ExpectTick(landed, 181, "landing");
    EXPECT_LT(std::fabs(run.ticks[size_t(*landed)].rotation.pitch), 6.0f) << "nose and tail land together";
    EXPECT_NEAR(Horizontal(run.ticks[181].velocity), 496.0f, kSpeed);
    EXPECT_NEAR(run.ticks[300].rotation.pitch, -0.55f, 0.1f) << "settled on its wheels again";
}

TEST(DrivingLikeTheGame, DrivingIntoARestingBallSendsItOffAsTheGameDoes) {
    DrivenRun run(Actor::kBoostWhenPlaced, Vector{0.163f + 1000.0f, 0, World::kBallRadius});
    run.Drive(300, [](int) { return CarControls{.throttle = 1}; });
    const std::optional<int> touch = run.First([](const Seen& s) { return s.hit; });
    ExpectTick(touch, 149, "first touch");
    EXPECT_NEAR(run.ticks[size_t(*touch) - 1].velocity.X, 1125.3f, kSpeed) << "the car's speed as it meets the ball";
    const Vector ball = run.ticks[size_t(*touch)].ball;
    const Vector reference{1505.9f, 0, 456.8f};
    EXPECT_LE(Length(ball - reference), 0.05f * Length(reference)) << ball.X << " " << ball.Y << " " << ball.Z;
    EXPECT_NEAR(run.ticks[size_t(*touch)].velocity.X, 989.9f, kSpeed) << "the car yields by its mass";
    EXPECT_EQ(run.First([](const Seen& s) { return s.hit; }, *touch + 1), std::nullopt) << "one touch";
}

TEST(DrivingLikeTheGame, ThrottleAgainstTheMotionBrakesStopsAndReverses) {
    DrivenRun run;
    run.Drive(359, [](int k) { return CarControls{.throttle = k <= 180 ? 1.0f : -1.0f}; });
    EXPECT_NEAR(run.ticks[180].velocity.X, 1226.8f, kSpeed);
    EXPECT_NEAR(run.ticks[200].velocity.X - run.ticks[201].velocity.X, 3500.0f / 120.0f, 0.2f) << "braking";
    ExpectTick(run.First([](const Seen& s) { return s.velocity.X <= 0.0f; }, 181), 224, "stopped");
    EXPECT_NEAR(run.ticks[359].velocity.X, -1074.0f, kSpeed);
}

TEST(DrivingLikeTheGame, ACarAtRestSettlesOnItsSuspensionAndCoastsToAStop) {
    World world;
    world.SetState(GameState::OfflineGame);
    Actor& car = world.PlaceCar("local", {0, 0, 17});
    car.velocity = {600, 0, 0};
    PhysicsWorld physics;
    physics.Start(0);
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(30), {});
    const float settled = car.velocity.X;
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(60), {});
    EXPECT_NEAR(settled - car.velocity.X, 525.0f * 30 / 120, 0.5f) << "coasting takes 525 u/s each second";
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(360), {});
    EXPECT_NEAR(car.location.Z, 17.032f, 0.002f);
    EXPECT_NEAR(car.rotation.pitch, -0.549f, 0.01f);
    EXPECT_EQ(car.velocity.X, 0.0f);
}

TEST(DrivenCars, TwoCarsMeetingHeadOnYieldToEachOtherAndNeitherPassesThrough) {
    World world;
    world.SetState(GameState::OfflineGame);
    Actor& east = world.PlaceCar("east", {-400, 0, 17.032f});
    Actor& west = world.PlaceCar("west", {400, 0, 17.032f});
    west.rotation = {180, 0, 0};
    east.controls = west.controls = {.throttle = 1};
    PhysicsWorld physics;
    physics.Start(0);
    float closest = 1e9f;
    for (int k = 1; k <= 120; ++k) {
        physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(k), {});
        closest = std::min(closest, west.location.X - east.location.X);
    }
    // Nose to nose the two origins are 2 x 74.13 apart.
    EXPECT_GT(closest, 140.0f) << "the boxes met and held";
    EXPECT_LT(closest, 150.0f) << "they did meet";
    EXPECT_NEAR(east.location.X, -west.location.X, 2.0f) << "the same car, the same push: a near symmetric meeting";
    EXPECT_LT(east.velocity.X, 300.0f) << "the meeting took their speed";
}

TEST(DrivenCars, AKeyedCarPushesADrivenCarAsideAndKeepsToItsPath) {
    World world;
    world.SetState(GameState::OfflineGame);
    world.PlaceCar("keyed", {-600, 0, 17.032f});
    Actor& driven = world.PlaceCar("driven", {0, 0, 17.032f});
    CarPath path;
    (void)path.Add({0.0, {-600, 0, 17.032f}, {}});
    (void)path.Add({1.0, {600, 0, 17.032f}, {}});
    PhysicsWorld physics;
    physics.Start(0);
    physics.FollowPath("keyed", path, 0);
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(90), {});
    const Actor& keyed = *world.FindCar("keyed");
    EXPECT_FLOAT_EQ(keyed.location.X, path.At(0.75).location.X) << "a keyed car goes where its keys say";
    EXPECT_GT(driven.velocity.X, 400.0f) << "the driven car was pushed ahead";
    EXPECT_GT(driven.location.X - keyed.location.X, 100.0f) << "and stays ahead of the keyed car's box";
    EXPECT_FALSE(physics.OnPath("driven"));
    EXPECT_TRUE(physics.OnPath("keyed"));
}

// Four driven cars and the ball for 3000 ticks, the cars steering, jumping and boosting into
// each other and the ball; the whole world at the end, bit for bit.
std::vector<float> FourCarWorld() {
    World world;
    world.SetState(GameState::OfflineGame);
    (void)world.PlaceBall({0, 0, 300});
    PhysicsWorld physics;
    physics.SetArena(Arena::Box);
    physics.Start(0);
    for (int c = 0; c < 4; ++c) {
        Actor& car = world.PlaceCar("car" + std::to_string(c), {c % 2 ? 600.0f : -600.0f, c < 2 ? 300.0f : -300.0f, 17});
        car.rotation = {c % 2 ? 180.0f : 0.0f, 0, 0};
        car.boost = 100;
    }
    for (int k = 1; k <= 3000; ++k) {
        int c = 0;
        for (const auto& [address, constCar] : world.Cars()) {
            Actor& car = *world.FindMutable(address);
            car.controls = {.throttle = 1, .steer = std::sin(float(k + 40 * c) / 90.0f), .roll = (k / 50 + c) % 3 - 1.0f,
                            .jump = (k + 60 * c) % 240 < 20, .boost = (k + 30 * c) % 300 < 60};
            ++c;
        }
        physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(k), {});
    }
    std::vector<float> state;
    for (const Actor* actor : {world.Find(world.ball())}) {
        for (float f : {actor->location.X, actor->location.Y, actor->location.Z, actor->velocity.X, actor->velocity.Y,
                        actor->velocity.Z})
            state.push_back(f);
    }
    for (const auto& [address, car] : world.Cars())
        for (float f : {car->location.X, car->location.Y, car->location.Z, car->rotation.yaw, car->rotation.pitch,
                        car->rotation.roll, car->velocity.X, car->angularVelocity.Z, car->boost})
            state.push_back(f);
    return state;
}

TEST(DrivenCars, TheSameDrivingGivesTheSameWorldEveryTime) {
    const std::vector<float> first = FourCarWorld();
    const std::vector<float> second = FourCarWorld();
    ASSERT_EQ(first.size(), 6u + 4u * 9u);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "value " << i;
    for (float f : first) EXPECT_TRUE(std::isfinite(f));
}

TEST(Arena, TheBoxsWallsAndCeilingSendTheBallBackAndTheOpenFloorHasNone) {
    const struct {
        const char* label;
        Arena arena;
        Vector from, velocity;
        int axis;           // 0: X, 2: Z
        float wall;         // where the surface is, along that axis
        bool bounces;
    } cases[] = {
        {"side wall", Arena::Box, {3800, 0, 500}, {3000, 0, 0}, 0, ArenaBox::kSideWall, true},
        {"ceiling", Arena::Box, {0, 0, 1800}, {0, 0, 2500}, 2, ArenaBox::kCeiling, true},
        {"no wall on the open floor", Arena::Floor, {3800, 0, 500}, {3000, 0, 0}, 0, ArenaBox::kSideWall, false},
    };
    for (const auto& c : cases) {
        World world;
        world.SetState(GameState::OfflineGame);
        (void)world.PlaceBall(c.from);
        world.FindMutable(world.ball())->velocity = c.velocity;
        PhysicsWorld physics;
        physics.SetArena(c.arena);
        physics.Start(0);
        float farthest = -1e9f;
        for (int k = 1; k <= 30; ++k) {
            physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(k), {});
            const Vector at = world.Find(world.ball())->location;
            farthest = std::max(farthest, c.axis == 0 ? at.X : at.Z);
        }
        const Vector v = world.Find(world.ball())->velocity;
        const float along = c.axis == 0 ? v.X : v.Z;
        if (c.bounces) {
            // Within a tick's travel of the surface: the step after it reaches it answers.
            const float tick = std::fabs(c.axis == 0 ? c.velocity.X : c.velocity.Z) / 120.0f;
            EXPECT_LE(farthest, c.wall - World::kBallRadius + tick) << c.label << ": stopped at the surface";
            EXPECT_LT(along, 0.0f) << c.label << ": coming back";
            EXPECT_GT(std::fabs(along), 0.5f * 0.6f * std::fabs(c.axis == 0 ? c.velocity.X : c.velocity.Z))
                << c.label << ": with some 0.6 of its speed, less gravity";
        } else {
            EXPECT_GT(farthest, c.wall) << c.label;
        }
    }
}

TEST(Arena, ABallMeetingTheFloorKeepsThreeFifthsOfItsFallAndRolls) {
    World world;
    world.SetState(GameState::OfflineGame);
    (void)world.PlaceBall({0, 0, World::kBallRadius + 4});
    world.FindMutable(world.ball())->velocity = {291.0f, 0, -719.9f};
    PhysicsWorld physics;
    physics.Start(0);
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(2), {});
    const Actor& ball = *world.Find(world.ball());
    EXPECT_NEAR(ball.velocity.Z, 0.6f * (719.9f + 650.0f / 120.0f), 5.0f) << "the bounce";
    EXPECT_NEAR(ball.velocity.X, 207.0f, 2.0f) << "friction takes it to rolling";
    EXPECT_NEAR(ball.angularVelocity.Y * World::kBallRadius, ball.velocity.X, 1.0f) << "rolling: spin x radius = speed";
}

}  // namespace
