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

// Height is left out, so the rise and fall of a jump do not count towards the speed of a dodge.
float Horizontal(Vector v) { return std::hypot(v.X, v.Y); }

// One tick of a driven run, as the world shows it after the tick.
struct Seen {
    // `ball` is the ball's velocity, not its place, and stays zero in a run without a ball.
    Vector location, velocity, ball;
    Orientation rotation;
    bool onGround = true;
    // True if the world reported a hit during this tick, not since the start.
    bool hit = false;
    float boost = 0.0f;
};

// The car at rest, settled on its wheels, as the game's car stands: origin 17.032 above the
// floor, nose 0.549 degrees down.
struct DrivenRun {
    World world;
    PhysicsWorld physics;
    // The entry for tick 0 is a blank Seen, not the car's real starting state. It is there so that
    // an index equals its tick number, and so the searches below begin at tick 1.
    std::vector<Seen> ticks{Seen{}};  // ticks[k] is tick k; tick 0 is the start

    explicit DrivenRun(float boost = Actor::kBoostWhenPlaced, std::optional<Vector> ball = {}) {
        world.SetState(GameState::OfflineGame);
        Actor& car = world.PlaceCar("local", {0.163f, 0, 17.032f});
        // The middle value is the pitch. Starting in the settled pose keeps the suspension's own
        // settling out of the figures.
        car.rotation = {0, -0.549f, 0};
        car.boost = boost;
        if (ball) (void)world.PlaceBall(*ball);
        // Time starts at 0, so tick k ends at TickTimeNs(k) and matches the index into `ticks`.
        physics.Start(0);
    }
    Actor& car() { return *world.FindCar("local"); }

    // Carries on from the last recorded tick, so a second call would continue the same run. After
    // Drive(360, ...) on a new run, `ticks` holds 361 entries and ticks[360] is the last.
    void Drive(int count, const std::function<CarControls(int tick)>& controls) {
        for (int k = int(ticks.size()); count-- > 0; ++k) {
            // Set before the world advances, so the controls chosen for tick k act during tick k.
            car().controls = controls(k);
            bool hit = false;
            // Hits are gathered with |= so that a later report without hits cannot clear an
            // earlier one.
            physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(k), [&](const TickReport& r) { hit |= !r.hits.empty(); });
            const Actor* ballActor = world.Find(world.ball());
            ticks.push_back({car().location, car().velocity, ballActor ? ballActor->velocity : Vector{},
                             car().rotation, car().wheelsOnGround, hit, car().boost});
        }
    }
    // The first tick from `from` on where `seen` holds.
    std::optional<int> First(const std::function<bool(const Seen&)>& seen, int from = 1) const {
        // Returns the tick number itself, not a distance from `from`.
        for (int k = from; k < int(ticks.size()); ++k)
            if (seen(ticks[size_t(k)])) return k;
        return std::nullopt;
    }
};

// A figure of a run: what to read off it, what the game's physics gives, and how near it must be.
struct Figure {
    const char* what;
    std::function<float(const DrivenRun&)> read;
    float expected;
    // An absolute allowance in the figure's own unit: u/s, game units, degrees or ticks.
    float tolerance;
};

// The tick on which `seen` first holds from `from` on, or -1.
float FirstTick(const DrivenRun& run, const std::function<bool(const Seen&)>& seen, int from = 1) {
    // An event that does not happen becomes -1, which fails a figure expecting a real tick.
    // "touches: one" relies on it the other way round: it searches from the tick after the first
    // touch and expects -1.
    const std::optional<int> tick = run.First(seen, from);
    return tick ? float(*tick) : -1.0f;
}
// Uses the full length of the velocity, vertical part included, unlike Horizontal.
float TopSpeedFrom(const DrivenRun& run, int from) {
    float top = 0.0f;
    for (size_t k = size_t(from); k < run.ticks.size(); ++k) top = std::max(top, Length(run.ticks[k].velocity));
    return top;
}
float LowestSpeedFrom(const DrivenRun& run, int from) {
    // Starts above any speed a car reaches, so the first tick read replaces it. Together with the
    // top speed figure, this lower bound shows the car holding 1410 and not merely touching it.
    float low = 1e9f;
    for (size_t k = size_t(from); k < run.ticks.size(); ++k) low = std::min(low, Length(run.ticks[k].velocity));
    return low;
}
// The strict comparison keeps the earliest of equally high ticks. The blank tick 0 has height 0,
// so a car standing at about 17 takes over at tick 1.
int Apex(const DrivenRun& run) {
    int apex = 0;
    for (int k = 1; k < int(run.ticks.size()); ++k)
        if (run.ticks[size_t(k)].location.Z > run.ticks[size_t(apex)].location.Z) apex = k;
    return apex;
}
// The car also stands on the ground before it jumps, so `from` must lie after the takeoff. The
// plain jump leaves the ground around tick 5 and searches from 10; the dodge searches from 31.
int Landing(const DrivenRun& run, int from) { return int(FirstTick(run, [](const Seen& s) { return s.onGround; }, from)); }
int Touch(const DrivenRun& run) { return int(FirstTick(run, [](const Seen& s) { return s.hit; })); }
// Ticks 30 to 35, six in all. Jump was let go after tick 24, so pressing it again at 30 is a
// second, separate press.
bool Dodging(int k) { return k >= 30 && k < 36; }

struct Scenario {
    const char* name;
    float boost;
    std::optional<Vector> ball;
    // Must reach the highest tick a figure reads, because figures index `ticks` directly: one that
    // reads ticks[360] needs at least 360 here.
    int ticks;
    std::function<CarControls(int tick)> controls;
    std::vector<Figure> figures;
};

// The game's own physics driven with the same controls from the same state. Speeds within
// 3 u/s (a car 3 u/s off for 2 s is 6 units away), event ticks within one, heights within a
// unit, the ball's velocity after a touch within 5 % of the game's.
const Scenario kScenarios[] = {
    {"throttle 1 from rest", Actor::kBoostWhenPlaced, {}, 360, [](int) { return CarControls{.throttle = 1}; },
     {{"speed at 0.5 s", [](const DrivenRun& r) { return r.ticks[60].velocity.X; }, 623.6f, kSpeed},
      {"speed at 1 s", [](const DrivenRun& r) { return r.ticks[120].velocity.X; }, 1002.1f, kSpeed},
      {"speed at 2 s", [](const DrivenRun& r) { return r.ticks[240].velocity.X; }, 1360.4f, kSpeed},
      {"top speed", [](const DrivenRun& r) { return TopSpeedFrom(r, 1); }, 1410.06f, 0.1f},
      {"still at top speed from tick 319", [](const DrivenRun& r) { return LowestSpeedFrom(r, 319); }, 1410.0f, 0.1f},
      {"on its wheels", [](const DrivenRun& r) { return r.ticks[360].location.Z; }, 17.032f, 0.01f}}},
    {"throttle 1 + boost, boost 100", 100.0f, {}, 360,
     [](int) { return CarControls{.throttle = 1, .boost = true}; },
     {{"speed at 1 s", [](const DrivenRun& r) { return r.ticks[120].velocity.X; }, 1617.4f, kSpeed},
      {"tick at 2300", [](const DrivenRun& r) { return FirstTick(r, [](const Seen& s) { return s.velocity.X >= 2299.99f; }); },
       204, 1},
      {"never past 2300", [](const DrivenRun& r) { return TopSpeedFrom(r, 1); }, 2300.0f, 0.01f},
      {"tick the boost is empty", [](const DrivenRun& r) { return FirstTick(r, [](const Seen& s) { return s.boost <= 0.0f; }); },
       359, 1}}},
    {"jump held 0.2 s", Actor::kBoostWhenPlaced, {}, 300, [](int k) { return CarControls{.jump = k <= 24}; },
     {{"tick off the ground", [](const DrivenRun& r) { return FirstTick(r, [](const Seen& s) { return !s.onGround; }); }, 5, 1},
      {"apex", [](const DrivenRun& r) { return r.ticks[size_t(Apex(r))].location.Z; }, 231.80f, 1.0f},
      {"apex tick", [](const DrivenRun& r) { return float(Apex(r)); }, 104, 1},
      {"landing tick", [](const DrivenRun& r) { return float(Landing(r, 10)); }, 199, 1},
      {"falling speed at landing", [](const DrivenRun& r) { return r.ticks[size_t(Landing(r, 10))].velocity.Z; }, -514.0f, kSpeed}}},
    {"jump held 0.2 s, then jump + pitch -1 from tick 30 for 6 ticks", Actor::kBoostWhenPlaced, {}, 300,
     [](int k) { return CarControls{.pitch = Dodging(k) ? -1.0f : 0.0f, .jump = k <= 24 || Dodging(k)}; },
     {{"speed before the dodge", [](const DrivenRun& r) { return Horizontal(r.ticks[29].velocity); }, 2.3f, 1.0f},
      {"speed on the dodge's tick", [](const DrivenRun& r) { return Horizontal(r.ticks[30].velocity); }, 502.3f, kSpeed},
      {"upside down on the way: one forward flip",
       [](const DrivenRun& r) {
           // A forward flip shows in the roll: once the nose has passed the vertical, the angles
           // describe the upside-down car with a roll near 180. The sign may be either, hence
           // fabs. The search ends at tick 179, before the landing expected at 181.
           float most = 0.0f;
           for (int k = 30; k < 180; ++k) most = std::max(most, std::fabs(r.ticks[size_t(k)].rotation.roll));
           return most;
       },
       180.0f, 10.0f},
      {"landing tick", [](const DrivenRun& r) { return float(Landing(r, 31)); }, 181, 1},
      {"pitch at landing: level", [](const DrivenRun& r) { return r.ticks[size_t(Landing(r, 31))].rotation.pitch; }, 0.0f, 6.0f},
      {"speed at the game's landing", [](const DrivenRun& r) { return Horizontal(r.ticks[181].velocity); }, 496.0f, kSpeed},
      {"settled again", [](const DrivenRun& r) { return r.ticks[300].rotation.pitch; }, -0.549f, 0.05f}}},
    {"throttle 1, a resting ball 1000 ahead", Actor::kBoostWhenPlaced, Vector{0.163f + 1000.0f, 0, World::kBallRadius}, 300,
     [](int) { return CarControls{.throttle = 1}; },
     {{"first touch tick", [](const DrivenRun& r) { return float(Touch(r)); }, 149, 1},
      {"car speed meeting the ball", [](const DrivenRun& r) { return r.ticks[size_t(Touch(r) - 1)].velocity.X; }, 1125.3f, kSpeed},
      {"ball velocity off the game's (1505.9, 0, 456.8)",
       [](const DrivenRun& r) { return Length(r.ticks[size_t(Touch(r))].ball - Vector{1505.9f, 0, 456.8f}); }, 0.0f,
       0.05f * Length({1505.9f, 0, 456.8f})},
      {"car speed after the touch", [](const DrivenRun& r) { return r.ticks[size_t(Touch(r))].velocity.X; }, 989.9f, kSpeed},
      {"touches: one", [](const DrivenRun& r) { return FirstTick(r, [](const Seen& s) { return s.hit; }, Touch(r) + 1); }, -1, 0}}},
    {"throttle 1 for 1.5 s, then throttle -1", Actor::kBoostWhenPlaced, {}, 359,
     [](int k) { return CarControls{.throttle = k <= 180 ? 1.0f : -1.0f}; },
     {{"speed at 1.5 s", [](const DrivenRun& r) { return r.ticks[180].velocity.X; }, 1226.8f, kSpeed},
      {"braking a tick", [](const DrivenRun& r) { return r.ticks[200].velocity.X - r.ticks[201].velocity.X; }, 3500.0f / 120,
       0.2f},
      {"tick stopped", [](const DrivenRun& r) { return FirstTick(r, [](const Seen& s) { return s.velocity.X <= 0.0f; }, 181); },
       224, 1},
      {"speed on tick 359", [](const DrivenRun& r) { return r.ticks[359].velocity.X; }, -1074.0f, kSpeed}}},
};

// Each scenario gets a fresh world, is driven to its end, and then has all its figures read from
// the one recording. For "speed at 1 s" under throttle that means ticks[120].velocity.X within 3
// of 1002.1. A figure that is off does not stop the others from being reported.
TEST(DrivingLikeTheGame, TheGamesFiguresFromTheSameControlsAndState) {
    for (const Scenario& scenario : kScenarios) {
        DrivenRun run(scenario.boost, scenario.ball);
        run.Drive(scenario.ticks, scenario.controls);
        for (const Figure& figure : scenario.figures)
            EXPECT_NEAR(figure.read(run), figure.expected, figure.tolerance) << scenario.name << ": " << figure.what;
    }
}

TEST(DrivingLikeTheGame, ACarAtRestSettlesOnItsSuspensionAndCoastsToAStop) {
    World world;
    world.SetState(GameState::OfflineGame);
    // Placed level at 17, a little below the resting height of 17.032, so the height and pitch
    // checked at the end come from the suspension and not from the placement.
    Actor& car = world.PlaceCar("local", {0, 0, 17});
    car.velocity = {600, 0, 0};
    PhysicsWorld physics;
    physics.Start(0);
    // The first 30 ticks let the car settle, so that its landing on the wheels does not disturb
    // the speed loss measured over the next 30: 525 x 30 / 120 = 131.25 u/s.
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(30), {});
    const float settled = car.velocity.X;
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(60), {});
    EXPECT_NEAR(settled - car.velocity.X, 525.0f * 30 / 120, 0.5f) << "coasting takes 525 u/s each second";
    // At 525 u/s each second, 600 u/s is gone after about 1.14 s, or 137 ticks, so tick 360 leaves
    // ample time to stop.
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(360), {});
    EXPECT_NEAR(car.location.Z, 17.032f, 0.002f);
    EXPECT_NEAR(car.rotation.pitch, -0.549f, 0.01f);
    // Exactly zero, not merely near it: coasting must end in a standstill, without creeping or
    // turning into reverse.
    EXPECT_EQ(car.velocity.X, 0.0f);
}

TEST(DrivenCars, TwoCarsMeetingHeadOnYieldToEachOtherAndNeitherPassesThrough) {
    World world;
    world.SetState(GameState::OfflineGame);
    Actor& east = world.PlaceCar("east", {-400, 0, 17.032f});
    Actor& west = world.PlaceCar("west", {400, 0, 17.032f});
    // A yaw of 180 turns this car to face the other, so the same throttle drives the two together.
    west.rotation = {180, 0, 0};
    east.controls = west.controls = {.throttle = 1};
    PhysicsWorld physics;
    physics.Start(0);
    float closest = 1e9f;
    for (int k = 1; k <= 120; ++k) {
        physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(k), {});
        // The gap is signed, so cars that passed through each other would make it negative and
        // fail the lower bound below.
        closest = std::min(closest, west.location.X - east.location.X);
    }
    // Nose to nose the two origins are 2 x 74.13 apart.
    EXPECT_GT(closest, 140.0f) << "the boxes met and held";
    // Touching noses give 2 x 74.13 = 148.26, just under this bound. The lower bound of 140 leaves
    // about 8 units for the boxes to sink into each other.
    EXPECT_LT(closest, 150.0f) << "they did meet";
    EXPECT_NEAR(east.location.X, -west.location.X, 2.0f) << "the same car, the same push: a near symmetric meeting";
    // With a clear road the same throttle gives about 1002 u/s after one second, so staying under
    // 300 shows that the cars held each other back.
    EXPECT_LT(east.velocity.X, 300.0f) << "the meeting took their speed";
}

TEST(DrivenCars, AKeyedCarPushesADrivenCarAsideAndKeepsToItsPath) {
    World world;
    world.SetState(GameState::OfflineGame);
    world.PlaceCar("keyed", {-600, 0, 17.032f});
    Actor& driven = world.PlaceCar("driven", {0, 0, 17.032f});
    // Two keys, 1200 units apart and one second apart, lead straight through the place where the
    // driven car stands.
    CarPath path;
    (void)path.Add({0.0, {-600, 0, 17.032f}, {}});
    (void)path.Add({1.0, {600, 0, 17.032f}, {}});
    PhysicsWorld physics;
    physics.Start(0);
    physics.FollowPath("keyed", path, 0);
    // Tick 90 is 90 / 120 = 0.75 s, the time given to path.At below. The path started at 0, so
    // path time and world time agree.
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(90), {});
    const Actor& keyed = *world.FindCar("keyed");
    EXPECT_FLOAT_EQ(keyed.location.X, path.At(0.75).location.X) << "a keyed car goes where its keys say";
    // The driven car has no controls set, so its speed comes from the push.
    EXPECT_GT(driven.velocity.X, 400.0f) << "the driven car was pushed ahead";
    EXPECT_GT(driven.location.X - keyed.location.X, 100.0f) << "and stays ahead of the keyed car's box";
    // Being pushed by a keyed car does not put a car on a path of its own.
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
    // The walls keep the cars and the ball together, so they go on meeting for all 3000 ticks.
    physics.SetArena(Arena::Box);
    physics.Start(0);
    for (int c = 0; c < 4; ++c) {
        // Even cars stand at X -600 and odd ones at 600. Cars 0 and 1 share Y 300, cars 2 and 3
        // share Y -300, and the yaw below turns each pair face to face.
        Actor& car = world.PlaceCar("car" + std::to_string(c), {c % 2 ? 600.0f : -600.0f, c < 2 ? 300.0f : -300.0f, 17});
        car.rotation = {c % 2 ? 180.0f : 0.0f, 0, 0};
        car.boost = 100;
    }
    for (int k = 1; k <= 3000; ++k) {
        // `c` is the car's position in Cars(), used to shift its controls in time so that the four
        // do not act in step.
        int c = 0;
        for (const auto& [address, constCar] : world.Cars()) {
            // Cars() hands out const cars, so the one to be driven is looked up again by its
            // address.
            Actor& car = *world.FindMutable(address);
            // Everything depends on k and c alone, so a second run gets identical input. Roll
            // steps through -1, 0 and 1, changing every 50 ticks; jump is held for 20 ticks in
            // 240, boost for 60 in 300. For car 1, jump is pressed when (k + 60) % 240 is below
            // 20, first at tick 180.
            car.controls = {.throttle = 1, .steer = std::sin(float(k + 40 * c) / 90.0f), .roll = (k / 50 + c) % 3 - 1.0f,
                            .jump = (k + 60 * c) % 240 < 20, .boost = (k + 30 * c) % 300 < 60};
            ++c;
        }
        physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(k), {});
    }
    std::vector<float> state;
    // The ball goes first with 6 values, then each car with 9, which gives the 6 + 4 x 9 = 42 the
    // test expects. The two runs are compared by position, so this order must not vary.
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
    // Exact equality with no tolerance: a small difference is precisely what this test looks for,
    // since it would grow with every later collision.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "value " << i;
    // Two runs that both ran off to infinity would compare equal above, so finiteness is checked
    // separately.
    for (float f : first) EXPECT_TRUE(std::isfinite(f));
}

TEST(Arena, TheBoxsWallsAndCeilingSendTheBallBackAndTheOpenFloorHasNone) {
    const struct {
        const char* label;
        Arena arena;
        Vector from, velocity;
        // Picks the one coordinate followed for both place and speed; the surface's position is
        // given on the same axis.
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
        // Placing the ball sets only where it is, so its speed is given afterwards through the
        // mutable actor.
        world.FindMutable(world.ball())->velocity = c.velocity;
        PhysicsWorld physics;
        physics.SetArena(c.arena);
        physics.Start(0);
        float farthest = -1e9f;
        // At 3000 u/s the ball covers 25 units a tick, so without a wall 30 ticks carry it some
        // 750 units from where it starts.
        for (int k = 1; k <= 30; ++k) {
            physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(k), {});
            const Vector at = world.Find(world.ball())->location;
            // This follows the ball's centre, so a ball touching the surface reads one radius
            // short of it.
            farthest = std::max(farthest, c.axis == 0 ? at.X : at.Z);
        }
        const Vector v = world.Find(world.ball())->velocity;
        // Read after all 30 ticks, not at the bounce, so gravity has acted on it as well.
        const float along = c.axis == 0 ? v.X : v.Z;
        if (c.bounces) {
            // Within a tick's travel of the surface: the step after it reaches it answers.
            const float tick = std::fabs(c.axis == 0 ? c.velocity.X : c.velocity.Z) / 120.0f;
            // For the side wall the slack is 3000 / 120 = 25 units; for the ceiling it is 2500 /
            // 120, about 20.8.
            EXPECT_LE(farthest, c.wall - World::kBallRadius + tick) << c.label << ": stopped at the surface";
            EXPECT_LT(along, 0.0f) << c.label << ": coming back";
            // A loose lower bound, half of the expected 0.6: 900 u/s back from the side wall and
            // 750 from the ceiling.
            EXPECT_GT(std::fabs(along), 0.5f * 0.6f * std::fabs(c.axis == 0 ? c.velocity.X : c.velocity.Z))
                << c.label << ": with some 0.6 of its speed, less gravity";
        } else {
            // With no wall even the centre gets past the place where the box would have one.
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
    // Falling at 719.9 u/s it drops about 6 units a tick, so two ticks are enough to meet the
    // floor and come away, with little time for gravity to change the result.
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(2), {});
    const Actor& ball = *world.Find(world.ball());
    // One tick of gravity at 650 adds about 5.4 to the fall, so the ball should leave at 0.6 x
    // 725.3, about 435 u/s upwards.
    EXPECT_NEAR(ball.velocity.Z, 0.6f * (719.9f + 650.0f / 120.0f), 5.0f) << "the bounce";
    // For a uniform solid ball sliding without spin, friction stops acting at 5/7 of the speed:
    // 291 x 5 / 7 is about 207.9.
    EXPECT_NEAR(ball.velocity.X, 207.0f, 2.0f) << "friction takes it to rolling";
    // A positive spin about Y rolls the ball towards positive X, so the two sides agree in sign as
    // well as in size.
    EXPECT_NEAR(ball.angularVelocity.Y * World::kBallRadius, ball.velocity.X, 1.0f) << "rolling: spin x radius = speed";
}

}  // namespace
