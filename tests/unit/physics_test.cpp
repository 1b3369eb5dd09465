// The ticked world: tick times, the car's box, paths, contacts, flips and traces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "Testbed/physics/CarBody.h"
#include "Testbed/physics/CarPath.h"
#include "Testbed/physics/PhysicsWorld.h"
#include "Testbed/physics/Rotation.h"
#include "Testbed/physics/WorldTrace.h"

namespace {

using namespace testbed;

void ExpectNear(Vector actual, Vector expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.X, expected.X, tolerance) << what;
    EXPECT_NEAR(actual.Y, expected.Y, tolerance) << what;
    EXPECT_NEAR(actual.Z, expected.Z, tolerance) << what;
}

TEST(PhysicsTicks, TickTimesAreTheFloorOfKTimesABillionOver120) {
    const struct {
        int64_t tick;
        int64_t ns;
    } cases[] = {{0, 0}, {1, 8'333'333}, {2, 16'666'666}, {3, 25'000'000}, {119, 991'666'666},
                 {120, 1'000'000'000}, {121, 1'008'333'333}, {360'001, 3'000'008'333'333}};
    for (const auto& c : cases) EXPECT_EQ(PhysicsWorld::TickTimeNs(c.tick), c.ns) << "tick " << c.tick;
}

TEST(PhysicsTicks, AFrameRunsEveryTickDueByItsClock) {
    World world;
    world.SetState(GameState::OfflineGame);
    PhysicsWorld physics;
    physics.Start(1000);
    std::vector<int64_t> ticks;
    auto sink = [&](const TickReport& r) { ticks.push_back(r.tick); };
    physics.AdvanceTo(world, 1000 + 8'333'332, sink);
    EXPECT_TRUE(ticks.empty()) << "tick 1 is not due one nanosecond early";
    physics.AdvanceTo(world, 1000 + 16'666'667, sink);  // one 60 Hz frame
    EXPECT_EQ(ticks, (std::vector<int64_t>{1, 2}));
    physics.AdvanceTo(world, 1000 + 1'000'000'000, sink);
    EXPECT_EQ(ticks.size(), 120u);
    EXPECT_EQ(physics.ticksRun(), 120);
}

TEST(Rotation, AnglesTurnTheCarsAxesAsDocumented) {
    const struct {
        const char* label;
        Orientation o;
        Vector forward, up;
    } cases[] = {
        {"level", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
        {"yaw 90 faces +Y", {90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"pitch 90 points the nose up", {0, 90, 0}, {0, 0, 1}, {-1, 0, 0}},
        {"roll 180 is upside down", {0, 0, 180}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        const Quaternion q = Quaternion::FromOrientation(c.o);
        ExpectNear(q.Rotate({1, 0, 0}), c.forward, 1e-5f, c.label);
        ExpectNear(q.Rotate({0, 0, 1}), c.up, 1e-5f, c.label);
        const Orientation back = q.ToOrientation();
        const Quaternion again = Quaternion::FromOrientation(back);
        ExpectNear(again.Rotate({1, 2, 3}), q.Rotate({1, 2, 3}), 1e-4f, std::string(c.label) + " round trip");
    }
}

TEST(Rotation, SlerpTakesTheShortestArc) {
    // From yaw 170 to yaw -170 is 20 degrees through 180, not 340 through 0.
    const Quaternion a = Quaternion::FromOrientation({170, 0, 0});
    const Quaternion b = Quaternion::FromOrientation({-170, 0, 0});
    const Orientation mid = Slerp(a, b, 0.5).ToOrientation();
    EXPECT_NEAR(std::fabs(mid.yaw), 180.0f, 1e-3f);
    const Orientation quarter = Slerp(a, b, 0.25).ToOrientation();
    EXPECT_NEAR(quarter.yaw, 175.0f, 1e-3f);
}

TEST(CarBody, TheBoxSitsAheadOfAndAboveTheOrigin) {
    const CarBody level({100, 0, 17}, {});
    ExpectNear(level.centre(), {114, 0, 38}, 1e-5f, "centre");
    ExpectNear(level.NearestPoint({1000, 0, 38}), {173, 0, 38}, 1e-4f, "nose");
    ExpectNear(level.NearestPoint({114, 0, -100}), {114, 0, 20}, 1e-4f, "wheels' face");
    ExpectNear(level.NearestPoint({114, 500, 38}), {114, 42, 38}, 1e-4f, "side");
    const CarBody turned({0, 0, 17}, {90, 0, 0});
    ExpectNear(turned.centre(), {0, 14, 38}, 1e-4f, "turned centre");
    ExpectNear(turned.NearestPoint({0, 1000, 38}), {0, 73, 38}, 1e-4f, "turned nose");
}

TEST(CarBody, TheUndersideIsTheWheelsFaceWhateverTheCarsTurn) {
    const struct {
        const char* label;
        Orientation o;
        Vector ball;  // relative to the box centre
        bool touching, underside;
    } cases[] = {
        {"ball under a level car", {0, 0, 0}, {0, 0, -18 - 90}, true, true},
        {"ball on a level car's roof", {0, 0, 0}, {0, 0, 18 + 90}, true, false},
        {"ball over an upside-down car", {0, 0, 180}, {0, 0, 18 + 90}, true, true},
        {"ball at the nose", {0, 0, 0}, {59 + 90, 0, 0}, true, false},
        {"ball out of reach", {0, 0, 0}, {0, 0, -18 - 93}, false, false},
    };
    for (const auto& c : cases) {
        const CarBody body({0, 0, 500}, c.o);
        const BoxContact contact = body.Against(body.centre() + c.ball, World::kBallRadius);
        EXPECT_EQ(contact.touching, c.touching) << c.label;
        if (contact.touching) {
            EXPECT_EQ(contact.underside, c.underside) << c.label;
        }
    }
}

TEST(CarPath, KeysAreMetAndTheCurveIsSmoothBetweenThem) {
    CarPath path;
    ASSERT_FALSE(path.Add({0.0, {0, 0, 17}, {0, 0, 0}}));
    ASSERT_FALSE(path.Add({1.0, {100, 0, 17}, {0, 0, 0}}));
    ASSERT_FALSE(path.Add({2.0, {200, 100, 117}, {90, 0, 0}}));
    ExpectNear(path.At(1.0).location, {100, 0, 17}, 1e-4f, "at a key");
    ExpectNear(path.At(-5).location, {0, 0, 17}, 0, "before the first key");
    ExpectNear(path.At(9).location, {200, 100, 117}, 0, "after the last key");
    // Catmull-Rom tangent at the middle key: (p2 - p0) / 2 s.
    ExpectNear(path.At(1.0).velocity, {100, 50, 50}, 1e-3f, "tangent");
    // Smooth: the velocity just before and just after the key agree.
    ExpectNear(path.At(1.0 - 1e-6).velocity, path.At(1.0 + 1e-6).velocity, 0.05f, "continuous");
    EXPECT_NEAR(path.At(1.5).rotation.yaw, 45.0f, 1e-3f);

    CarPath line;  // two keys: a straight line at a steady speed
    ASSERT_FALSE(line.Add({0.0, {-300, 0, 17}, {}}));
    ASSERT_FALSE(line.Add({1.0, {300, 0, 17}, {}}));
    ExpectNear(line.At(0.25).location, {-150, 0, 17}, 1e-3f, "straight");
}

TEST(CarPath, BadKeysAreRefusedAndNotAdded) {
    const float inf = INFINITY, nan = NAN;
    const struct {
        const char* label;
        PathKey key;
        const char* reason;
    } cases[] = {
        {"time going backwards", {0.5, {}, {}}, "key times must go forward"},
        {"the same time twice", {1.0, {}, {}}, "key times must go forward"},
        {"NaN position", {2.0, {0, nan, 0}, {}}, "position must be finite"},
        {"infinite orientation", {2.0, {}, {0, inf, 0}}, "orientation must be finite"},
        {"NaN time", {nan, {}, {}}, "finite number of seconds"},
    };
    for (const auto& c : cases) {
        CarPath path;
        ASSERT_FALSE(path.Add({1.0, {}, {}}));
        MaybeRefused refused = path.Add(c.key);
        ASSERT_TRUE(refused) << c.label;
        EXPECT_NE(refused->why.find(c.reason), std::string::npos) << c.label << ": " << refused->why;
        EXPECT_EQ(path.keys().size(), 1u) << c.label;
    }
}

// A resting ball at the origin and a car driving through it at 600 u/s along +X.
struct DriveThrough {
    World world;
    PhysicsWorld physics;
    std::vector<TickReport> reports;

    DriveThrough() {
        world.SetState(GameState::OfflineGame);
        world.PlaceBall({0, 0, World::kBallRadius});
        world.PlaceCar("local", {-300, 0, 17});
        CarPath path;
        (void)path.Add({0.0, {-300, 0, 17}, {}});
        (void)path.Add({1.0, {300, 0, 17}, {}});
        physics.Start(0);
        physics.FollowPath("local", path, 0);
    }
    void Run(int64_t untilNs) {
        physics.AdvanceTo(world, untilNs, [&](const TickReport& r) {
            if (!r.hits.empty()) reports.push_back(r);
        });
    }
};

TEST(PhysicsContact, ACarCrossingTheBallHitsItOnceAtTheTickAndPointWorkedOutByHand) {
    // The box's nose is 73 ahead of the origin, its roof 56 above the floor. The nose's top
    // edge (x + 73, 0, 56) comes within the radius of the ball's centre (0, 0, 92.75) once
    // |x + 73| <= sqrt(92.75^2 - 36.75^2) = 85.158, i.e. x >= -158.158: at t >= 0.23640 s.
    // Tick 28 (t = 0.23333 s, x = -160) is short of it; tick 29 (t = 0.241666 s,
    // x = -155) touches, at the point (-82, 0, 56).
    DriveThrough drive;
    drive.Run(2'000'000'000);
    ASSERT_EQ(drive.reports.size(), 1u) << "one hit when the contact begins, none while it lasts";
    const TickReport& hit = drive.reports.front();
    EXPECT_EQ(hit.tick, 29);
    EXPECT_EQ(hit.sinceStartNs, 241'666'666);
    ASSERT_EQ(hit.hits.size(), 1u);
    EXPECT_EQ(hit.hits[0].car, "local");
    ExpectNear(hit.hits[0].point, {-82, 0, 56}, 1e-3f, "contact point");
    // The ball was sent away from the car: forward and up.
    const Actor* ball = drive.world.Find(drive.world.ball());
    EXPECT_GT(ball->location.X, 300.0f);
}

TEST(PhysicsContact, TheBallTakesTheClosingSpeedBackScaledByTheRestitution) {
    // A ball falling at 300 u/s straight onto a parked car's roof.
    World world;
    world.SetState(GameState::OfflineGame);
    world.PlaceCar("local", {-14, 0, 17});  // box centre under the ball
    world.PlaceBall({0, 0, 56 + World::kBallRadius + 1});
    world.FindMutable(world.ball())->velocity = {0, 0, -300};
    PhysicsWorld physics;
    physics.Start(0);
    std::vector<ContactHit> hits;
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(1), [&](const TickReport& r) {
        hits.insert(hits.end(), r.hits.begin(), r.hits.end());
    });
    ASSERT_EQ(hits.size(), 1u);
    ExpectNear(hits[0].point, {0, 0, 56}, 1e-3f, "on the roof");
    const float closing = -300.0f + PhysicsWorld::kGravity / 120.0f;
    EXPECT_NEAR(world.Find(world.ball())->velocity.Z, -closing * PhysicsWorld::kRestitution, 1e-3f);
    EXPECT_NEAR(world.Find(world.ball())->location.Z, 56 + World::kBallRadius, 1e-3f) << "pushed out of the box";
}

TEST(PhysicsFlip, DodgeSpendsTheFlipTheBallsUndersideOrTheFloorGiveItBack) {
    World world;
    world.SetState(GameState::OfflineGame);
    world.PlaceBall({0, 0, 800});
    Actor& car = world.PlaceCar("local", {0, 0, 300});
    PhysicsWorld physics;
    physics.Start(0);
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(1), {});
    EXPECT_FALSE(car.wheelsOnGround);
    ASSERT_FALSE(physics.Dodge(world, "local"));
    EXPECT_FALSE(car.hasFlip);

    // Upside down under the ball, the wheels' face meets it: the flip comes back, and the car
    // is still in the air (the ball is not ground).
    car.rotation = {0, 0, 180};
    // Upside down, the box hangs 21 below the origin and its wheels' face is 3 below it.
    car.location = {-14, 0, 800 - World::kBallRadius + 3 + 1};
    car.velocity = {0, 0, 0};
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(2), {});
    EXPECT_TRUE(car.hasFlip);
    EXPECT_FALSE(car.wheelsOnGround);

    // Its roof on the ball gives nothing back.
    ASSERT_FALSE(physics.Dodge(world, "local"));
    world.PlaceBall({0, 0, 2000});
    car.rotation = {0, 0, 0};
    car.location = {-14, 0, 2000 - World::kBallRadius - 56 + 17 + 1};
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(3), {});
    EXPECT_FALSE(car.hasFlip);

    // Landing on the floor on its wheels does.
    world.RemoveBall();
    car.location = {0, 0, 40};
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(60), {});
    EXPECT_TRUE(car.wheelsOnGround);
    EXPECT_TRUE(car.hasFlip);
    EXPECT_TRUE(physics.Dodge(world, "local")) << "no dodge from the floor";
}

TEST(PhysicsContact, SeveralCarsEachHitTheBall) {
    DriveThrough drive;
    drive.world.PlaceCar("other", {300, 0, 17}).rotation = {180, 0, 0};
    CarPath back;
    (void)back.Add({0.0, {300, 0, 17}, {180, 0, 0}});
    (void)back.Add({1.0, {-300, 0, 17}, {180, 0, 0}});
    drive.physics.FollowPath("other", back, 0);
    drive.Run(PhysicsWorld::TickTimeNs(29));
    ASSERT_EQ(drive.reports.size(), 1u);
    ASSERT_EQ(drive.reports[0].hits.size(), 2u);
    EXPECT_EQ(drive.reports[0].hits[0].car, "local");
    EXPECT_EQ(drive.reports[0].hits[1].car, "other");
    ExpectNear(drive.reports[0].hits[1].point, {82, 0, 56}, 1e-3f, "the other's nose");
}

TEST(WorldTrace, ALineReadsBackToTheSameState) {
    TraceTick tick;
    tick.timeNs = 8'333'333;
    tick.ballLocation = Vector{0.1f, -2.5e-7f, 92.75f};
    tick.ballVelocity = {1.0f / 3.0f, 0, -650.0f};
    tick.cars = {{"local", {1, 2, 17}, {10.5f, -3, 179.99f}, false, true}, {"a \"quoted\" car", {}, {}, true, false}};
    tick.hits = {{"local", {0.3f, 0.7f, 1e-3f}}};
    const std::string line = TraceLine(tick);
    ASSERT_EQ(line.back(), '\n');
    auto back = ParseTraceLine(line);
    ASSERT_TRUE(back) << back.refusal().why;
    EXPECT_EQ(TraceLine(*back), line);
}

// A non-finite number is written as the draw log writes it, a JSON string naming it, so the
// line stays JSON; reading it back refuses it by what it is.
TEST(WorldTrace, NonFiniteNumbersAreWrittenByNameAndRefusedOnReading) {
    TraceTick tick;
    tick.timeNs = 1;
    tick.ballLocation = Vector{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    const std::string line = TraceLine(tick);
    EXPECT_NE(line.find(R"("location":["NaN","Infinity","-Infinity"])"), std::string::npos) << line;
    auto back = ParseTraceLine(line);
    ASSERT_FALSE(back);
    EXPECT_NE(back.refusal().why.find("is not a finite 32-bit number"), std::string::npos) << back.refusal().why;
}

TEST(WorldTrace, BadLinesAreRefusedWithTheirLineNumber) {
    const std::string good = R"({"time_ns":100,"ball":null,"cars":[],"hits":[]})";
    const struct {
        const char* label;
        std::string second;
        const char* reason;
    } cases[] = {
        {"not JSON", "{\"time_ns\":", "not a JSON line"},
        {"time going backwards", R"({"time_ns":99,"ball":null,"cars":[],"hits":[]})", "time goes backwards"},
        {"no time", R"({"ball":null,"cars":[],"hits":[]})", "missing \"time_ns\""},
        {"a word for a number", R"({"time_ns":200,"ball":{"location":["fast",0,0],"velocity":[0,0,0]},"cars":[],"hits":[]})",
         "\"location\"[0] is not a number"},
        {"NaN, as the writer names it", R"({"time_ns":200,"ball":{"location":["NaN",0,0],"velocity":[0,0,0]},"cars":[],"hits":[]})",
         "\"location\"[0] is not a finite 32-bit number"},
        {"infinity, as the writer names it", R"({"time_ns":200,"ball":null,"cars":[],"hits":[{"car":"local","contact":[0,"-Infinity",0]}]})",
         "is not a finite 32-bit number"},
        {"too big for a float", R"({"time_ns":200,"ball":{"location":[1e39,0,0],"velocity":[0,0,0]},"cars":[],"hits":[]})",
         "not a finite 32-bit number"},
        {"a car without a flip", R"({"time_ns":200,"ball":null,"cars":[{"name":"local","location":[0,0,0],"rotation":[0,0,0],"wheels_on_ground":true}],"hits":[]})",
         "car: missing \"has_flip\""},
    };
    const std::string path = ::testing::TempDir() + "/bad-trace.jsonl";
    for (const auto& c : cases) {
        std::ofstream(path) << good << "\n" << c.second << "\n" << good << "\n";
        auto read = ReadTrace(path);
        ASSERT_FALSE(read) << c.label;
        EXPECT_EQ(read.refusal().what, path + ":2") << c.label;
        EXPECT_NE(read.refusal().why.find(c.reason), std::string::npos) << c.label << ": " << read.refusal().why;
    }
    std::remove(path.c_str());
}

TEST(WorldTrace, AFailedWriteIsRefusedAndTheRecorderStops) {
    TraceRecorder recorder;
    ASSERT_FALSE(recorder.Open("/dev/full"));
    MaybeRefused refused = recorder.Write(TraceTick{});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->what, "/dev/full");
    EXPECT_NE(refused->why.find("writing the trace failed: No space left on device"), std::string::npos) << refused->why;
    EXPECT_FALSE(recorder.open());

    MaybeRefused cannotOpen = recorder.Open("/nonexistent-dir/trace.jsonl");
    ASSERT_TRUE(cannotOpen);
    EXPECT_EQ(cannotOpen->kind, RefusalKind::File);
}

}  // namespace
