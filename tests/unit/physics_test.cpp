// The world's dynamics: per-frame motion, tick times, the car's box, paths, contacts, flips
// and traces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <tuple>
#include <limits>

#include "Testbed/base/Json.h"
#include "Testbed/physics/CarBody.h"
#include "Testbed/physics/CarPath.h"
#include "Testbed/physics/FrameMotion.h"
#include "Testbed/physics/HitResponse.h"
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

TEST(FrameMotion, FramesMoveTheWorldExactlyAsScriptsWithMotionOnHaveAlwaysSeenIt) {
    // The expected states are those the per-frame motion gave when scripts' draw logs were
    // made with it, bit for bit. Each row stands for a rule those logs depend on.
    constexpr int64_t k60Hz = 16'666'667;
    enum class Body { Ball, CarOnWheels, CarInAir };
    const struct {
        const char* label;
        bool on;
        Body body;
        Vector location, velocity;
        int64_t stepNs;
        int frames;
        Vector expectLocation, expectVelocity;
    } cases[] = {
        {"off: nothing moves", false, Body::Ball, {0, 0, 300}, {0, 0, 325}, k60Hz, 60, {0, 0, 300}, {0, 0, 325}},
        {"one step per frame, dt = float(step / 1e9), no 1/120 s ticks", true, Body::Ball, {0, 0, 300}, {0, 0, 325},
         k60Hz, 1, {0, 0, 305.236115f}, {0, 0, 314.166656f}},
        {"a second's hop comes back to nearly the same height", true, Body::Ball, {0, 0, 300}, {0, 0, 325}, k60Hz,
         60, {0, 0, 294.583344f}, {0, 0, -325.000061f}},
        {"a bounce too slow for the ticks keeps its speed: nothing settles", true, Body::Ball, {0, 0, 92.75f},
         {0, 0, 0}, k60Hz, 1, {0, 0, 92.75f}, {0, 0, 6.50000048f}},
        {"a long step lands and bounces at once, sideways speed kept", true, Body::Ball, {100, 0, 120},
         {40, 0, -100}, 250'000'000, 1, {110, 0, 92.75f}, {40, 0, 157.5f}},
        {"four seconds of bounces", true, Body::Ball, {0, 0, 300}, {180, 0, 325}, k60Hz, 240,
         {720.000061f, 0, 92.75f}, {180, 0, 2.21462297f}},
        {"a car on its wheels drives along the floor and loses its vertical speed", true, Body::CarOnWheels,
         {0, 0, 17}, {100, 0, 300}, 500'000'000, 1, {50, 0, 17}, {100, 0, 0}},
        {"a car in the air falls to its floor at 17 and bounces", true, Body::CarInAir, {0, 0, 30}, {0, 0, 0},
         250'000'000, 1, {0, 0, 17}, {0, 0, 97.5000076f}},
        {"a car in the air keeps bouncing", true, Body::CarInAir, {0, 0, 150}, {0, 0, 0}, k60Hz, 60,
         {0, 0, 61.8861618f}, {0, 0, 8.66676903f}},
    };
    for (const auto& c : cases) {
        World world;
        world.SetState(GameState::OfflineGame);
        Actor* body = nullptr;
        if (c.body == Body::Ball) {
            ASSERT_FALSE(world.PlaceBall(c.location)) << "the ball is placed, not refused";
            body = world.FindMutable(world.ball());
        } else {
            body = &world.PlaceCar("local", c.location);
            body->wheelsOnGround = c.body == Body::CarOnWheels;
        }
        body->velocity = c.velocity;
        FrameMotion motion;
        motion.Switch(c.on);
        for (int frame = 0; frame < c.frames; ++frame) motion.Step(world, c.stepNs);
        for (const auto& [label, actual, expected] :
             {std::tuple{"location", body->location, c.expectLocation}, {"velocity", body->velocity, c.expectVelocity}}) {
            EXPECT_EQ(actual.X, expected.X) << c.label << ": " << label;
            EXPECT_EQ(actual.Y, expected.Y) << c.label << ": " << label;
            EXPECT_EQ(actual.Z, expected.Z) << c.label << ": " << label;
        }
    }
}

TEST(PhysicsTicks, AFrameStepOfOneTickLandsOnTheNextTicksTime) {
    PhysicsWorld physics;
    physics.Start(1000);
    const struct {
        int64_t now, count, expected;
    } cases[] = {
        {1000, 1, 1000 + 8'333'333},               // from the start: tick 1
        {1000 + 8'333'333, 1, 1000 + 16'666'666},  // from tick 1: tick 2
        {1000 + 8'333'334, 1, 1000 + 16'666'666},  // between ticks: the next one
        {1000, 3, 1000 + 25'000'000},              // three ticks: tick 3, exactly
        {1000 + 999'999'999, 2, 1000 + 1'008'333'333},
    };
    for (const auto& c : cases) EXPECT_EQ(physics.TickAfterNs(c.now, c.count), c.expected) << c.now << " + " << c.count;
    EXPECT_EQ(physics.NextTickNs(1000), 1000 + 8'333'333);
    physics.Start(INT64_MAX - 8'000'000);
    EXPECT_FALSE(physics.TickAfterNs(INT64_MAX - 8'000'000, 1)) << "past the clock's range";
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
    // Centre 13.8757 ahead of and 20.755 above the origin; half sizes 60.2535, 43.3497, 19.32955.
    const CarBody level({100, 0, 17}, {});
    ExpectNear(level.centre(), {113.8757f, 0, 37.755f}, 1e-4f, "centre");
    ExpectNear(level.NearestPoint({1000, 0, 38}), {174.1292f, 0, 38}, 1e-4f, "nose");
    ExpectNear(level.NearestPoint({114, 0, -100}), {114, 0, 18.42545f}, 1e-4f, "wheels' face");
    ExpectNear(level.NearestPoint({114, 500, 38}), {114, 43.3497f, 38}, 1e-4f, "side");
    const CarBody turned({0, 0, 17}, {90, 0, 0});
    ExpectNear(turned.centre(), {0, 13.8757f, 37.755f}, 1e-4f, "turned centre");
    ExpectNear(turned.NearestPoint({0, 1000, 38}), {0, 74.1292f, 38}, 1e-4f, "turned nose");
}

TEST(CarBody, AContactBeginsWithinTheSkinOfTheBox) {
    const CarBody body({0, 0, 500}, {});
    const float underside = body.centre().Z - CarHitbox::kHeight / 2;
    const struct {
        const char* label;
        float gap;  // between the box's underside and the ball's surface
        bool touching;
    } cases[] = {
        {"overlapping", -3.0f, true},
        {"surfaces meeting", 0.0f, true},
        {"a gap just inside the skin", 1.90f, true},
        {"a gap just past the skin", 1.91f, false},
    };
    for (const auto& c : cases) {
        const Vector ball{body.centre().X, 0, underside - World::kBallRadius - c.gap};
        const BoxContact contact = body.Against(ball, World::kBallRadius);
        EXPECT_EQ(contact.touching, c.touching) << c.label;
        if (contact.touching) {
            EXPECT_NEAR(contact.depth, -c.gap, 1e-3f) << c.label;
            ExpectNear(contact.normal, {0, 0, -1}, 1e-5f, c.label);
        }
    }
}

TEST(CarBody, WheelRaysReachTheFloorFromTheConnectionPointsDownTheCarsZ) {
    // A front ray ends 20.755 - 48.755 = 28 below the origin, a back ray 20.755 - 49.555 = 28.8.
    const struct {
        const char* label;
        float height;
        Orientation o;
        int floorRays;
    } cases[] = {
        {"at rest", CarHitbox::kRestHeight, {}, 4},
        {"front rays just reaching", 27.99f, {}, 4},
        {"only the back rays", 28.5f, {}, 2},
        {"none", 28.81f, {}, 0},
        {"upside down at rest: the rays point up", CarHitbox::kRestHeight, {0, 0, 180}, 0},
    };
    for (const auto& c : cases) {
        Actor car;
        car.kind = ActorKind::Car;
        car.location = {0, 0, c.height};
        car.rotation = c.o;
        EXPECT_EQ(CastWheels(car, nullptr).floor, c.floorRays) << c.label;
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

TEST(PhysicsContact, ACarCrossingTheBallTouchesItAtTheSkinOnTheTickWorkedOutByHand) {
    // The box's nose is 74.1292 ahead of the origin, its roof 57.08455 above the floor. The
    // nose's top edge (x + 74.1292, 0, 57.08455) comes within radius + skin = 94.655 of the
    // ball's centre (0, 0, 92.75) once |x + 74.1292| <= sqrt(94.655^2 - 35.66545^2) = 87.679,
    // i.e. x >= -161.808: t >= 0.23032 s. Tick 27 (x = -165) is short of it; tick 28
    // (x = -160) touches with a gap of 0.23 left, at (-85.8708, 0, 57.08455). Without the
    // skin the touch would wait for tick 29.
    DriveThrough drive;
    drive.Run(2'000'000'000);
    ASSERT_EQ(drive.reports.size(), 1u) << "one hit when the contact begins, none while it lasts";
    const TickReport& hit = drive.reports.front();
    EXPECT_EQ(hit.tick, 28);
    EXPECT_EQ(hit.sinceStartNs, 233'333'333);
    ASSERT_EQ(hit.hits.size(), 1u);
    EXPECT_EQ(hit.hits[0].car, "local");
    ExpectNear(hit.hits[0].point, {-85.8708f, 0, 57.08455f}, 1e-3f, "contact point");
}

TEST(PhysicsContact, TheBallLeavesWithTheContactsResponsePlusTheExtraImpulse) {
    // Tick 28 of the drive above. The extra impulse: rel = (0, 0, 92.75) - (-160, 0, 17) =
    // (160, 0, 75.75); s = 600, curve(600) = 0.65 - 0.1 * 100 / 1800 = 0.64444; d =
    // normalize(160, 0, 26.5125) = (0.98654, 0, 0.16347), less 0.35 of its forward part:
    // normalize(0.64125, 0, 0.16347) = (0.96909, 0, 0.24704); d * 386.667 = (374.71, 0, 95.52).
    ExpectNear(ExtraImpulse({0, 0, 92.75f}, {-160, 0, 17}, {-600, 0, 0}, {1, 0, 0}), {374.71f, 0, 95.52f}, 0.05f,
               "extra impulse");
    // On top of it, the rigid bodies' response on the same tick: the keyed car does not yield,
    // and the ball takes its speed along the normal at the nose's top edge, with friction 2.0
    // and no bounce. The ball leaves at (887.2, 0, 233.3) and the car goes on at 600.
    DriveThrough drive;
    drive.physics.AdvanceTo(drive.world, PhysicsWorld::TickTimeNs(28), {});
    ExpectNear(drive.world.Find(drive.world.ball())->velocity, {887.19f, 0, 233.31f}, 0.5f, "exit velocity");
    drive.physics.AdvanceTo(drive.world, PhysicsWorld::TickTimeNs(29), {});
    EXPECT_NEAR(drive.world.FindCar("local")->velocity.X, 600.0f, 0.01f);
}

TEST(PhysicsContact, TheExtraImpulseFollowsTheCurveAcrossRelativeSpeeds) {
    // A ball meeting the nose of a car head on, at the height of the box's centre: the extra
    // impulse gives s * curve(s), along normalize(166.88, 0, 0.35 * 20.755) less 0.35 of its
    // forward part.
    const struct {
        float speed;
        float exitSpeed;  // s * curve(s)
    } cases[] = {
        {300, 195.0f},    // on the flat start: 0.65
        {1400, 840.0f},   // between 500 and 2300: 0.6
        {3000, 1421.74f}, // between 2300 and 4600: 0.47391
    };
    const float nose = CarHitbox::kCentreOffset.X + CarHitbox::kLength / 2;
    for (const auto& c : cases) {
        const Vector exit = ExtraImpulse({nose + World::kBallRadius, 0, 520.755f}, {0, 0, 500}, {-c.speed, 0, 0}, {1, 0, 0});
        EXPECT_NEAR(std::hypot(exit.X, exit.Y, exit.Z), c.exitSpeed, 0.05f) << c.speed;
        EXPECT_NEAR(exit.Z / exit.X, 0.066969f, 1e-5f) << c.speed;
        EXPECT_EQ(exit.Y, 0.0f) << c.speed;
    }
    EXPECT_FLOAT_EQ(HitCurve(5000), 0.30f) << "flat past the end";
}

TEST(PhysicsContact, ACarSetOnAFarPathDoesNotBringTheJumpsSpeedToTheBall) {
    // The car waits 3000 units away; its path holds it still with its nose a hair from a resting
    // ball. Setting it on the path is a jump, not a drive at 360,000 u/s into the ball.
    World world;
    world.SetState(GameState::OfflineGame);
    world.PlaceCar("local", {-3000, 0, 500});
    const float nose = CarHitbox::kCentreOffset.X + CarHitbox::kLength / 2;
    (void)world.PlaceBall({nose + World::kBallRadius + 0.5f, 0, 520.755f});
    CarPath still;
    (void)still.Add({0.0, {0, 0, 500}, {}});
    (void)still.Add({1.0, {0, 0, 500}, {}});
    PhysicsWorld physics;
    physics.Start(0);
    physics.FollowPath("local", still, 0);
    int hits = 0;
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(1), [&](const TickReport& r) { hits += int(r.hits.size()); });
    EXPECT_EQ(hits, 1) << "the nose is within the skin";
    EXPECT_LT(std::fabs(world.Find(world.ball())->velocity.X), 1.0f) << "a still car pushes nothing";
}

TEST(PhysicsContact, TheExtraImpulseIsNeverAddedOnTwoTicksInARow) {
    // A ball flying at 300 u/s at the nose of a car held still by its path, a gap of 1 away.
    // Tick 1: the hit; the response stops it at the box and the extra impulse sends it back.
    // It leaves slowly and stays within the contact skin for ticks: the extra impulse comes
    // again on tick 3, never on tick 2.
    World world;
    world.SetState(GameState::OfflineGame);
    world.PlaceCar("local", {0, 0, 500});
    CarPath still;
    (void)still.Add({0.0, {0, 0, 500}, {}});
    (void)still.Add({10.0, {0, 0, 500}, {}});
    const float nose = CarHitbox::kCentreOffset.X + CarHitbox::kLength / 2;
    world.PlaceBall({nose + World::kBallRadius + 1.0f, 0, 520.755f});
    world.FindMutable(world.ball())->velocity = {-300, 0, 0};
    PhysicsWorld physics;
    physics.Start(0);
    physics.FollowPath("local", still, 0);
    std::vector<float> along;
    int hits = 0;
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(3), [&](const TickReport& r) {
        hits += int(r.hits.size());
        along.push_back(world.Find(world.ball())->velocity.X);
    });
    ASSERT_EQ(along.size(), 3u);
    EXPECT_GT(along[0], 50.0f) << "sent back on the hit's tick";
    EXPECT_NEAR(along[1], along[0], 0.05f) << "only drag on the tick after";
    EXPECT_GT(along[2], along[1] + 30.0f) << "the extra impulse again";
    EXPECT_EQ(hits, 1) << "one touch that lasts";
}

TEST(PhysicsFlip, TheFlipReturnsOnTheTickTheThirdWheelRayReachesTheBall) {
    // The car comes down level over a resting ball at 120 u/s (one unit a tick, z = 220 - k),
    // its origin 10 to the side of the ball's centre. A ray at horizontal distance r from the
    // centre meets the ball at 92.75 + sqrt(92.75^2 - r^2); a front ray ends 28 below the
    // origin, a back one 28.8. Back left: r^2 = 33.75^2 + 19.5^2, ball at 176.912, touched
    // from z <= 205.712 (tick 15); back right (39.5): 169.583, from 198.383 (tick 22); front
    // left (51.25, 15.9): 168.402, from 196.402 (tick 24); front right (35.9): from 189.213.
    const struct {
        GroundMeaning meaning;
        int64_t firstOnGround;  // 0: never
    } cases[] = {{GroundMeaning::Floor, 0}, {GroundMeaning::Any, 15}};
    for (const auto& c : cases) {
        World world;
        world.SetState(GameState::OfflineGame);
        world.PlaceBall({0, 0, World::kBallRadius});
        world.PlaceCar("local", {0, 10, 220});
        CarPath down;
        (void)down.Add({0.0, {0, 10, 220}, {}});
        (void)down.Add({1.0, {0, 10, 100}, {}});
        PhysicsWorld physics;
        physics.SetGroundMeaning(c.meaning);
        physics.Start(0);
        physics.FollowPath("local", down, 0);
        physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(1), {});
        ASSERT_FALSE(physics.Dodge(world, "local"));
        const Actor& car = *world.FindCar("local");
        int64_t flipBack = 0, onGround = 0;
        physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(24), [&](const TickReport& r) {
            if (!flipBack && car.hasFlip) flipBack = r.tick;
            if (!onGround && car.wheelsOnGround) onGround = r.tick;
            EXPECT_TRUE(r.hits.empty()) << "the box stays clear of the ball";
        });
        EXPECT_EQ(flipBack, 24);
        EXPECT_EQ(onGround, c.firstOnGround);
        EXPECT_EQ(CastWheels(car, world.Find(world.ball())).ball, 3);
    }
}

TEST(PhysicsFlip, ACarWithoutAPathLandsOnItsWheelsAndDodgesOnlyWithItsControls) {
    World world;
    world.SetState(GameState::OfflineGame);
    Actor& car = world.PlaceCar("local", {0, 0, 300});
    car.hasFlip = false;
    PhysicsWorld physics;
    physics.Start(0);
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(1), {});
    EXPECT_FALSE(car.wheelsOnGround);
    physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(240), {});
    EXPECT_NEAR(car.location.Z, 17.0f, 0.5f);
    EXPECT_TRUE(car.wheelsOnGround);
    EXPECT_TRUE(car.hasFlip);
    const MaybeRefused refused = physics.Dodge(world, "local");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->why, "a driven car dodges with controls: jump with a direction");
}

TEST(PhysicsContact, SeveralCarsEachHitTheBall) {
    DriveThrough drive;
    drive.world.PlaceCar("other", {300, 0, 17}).rotation = {180, 0, 0};
    CarPath back;
    (void)back.Add({0.0, {300, 0, 17}, {180, 0, 0}});
    (void)back.Add({1.0, {-300, 0, 17}, {180, 0, 0}});
    drive.physics.FollowPath("other", back, 0);
    drive.Run(PhysicsWorld::TickTimeNs(28));
    ASSERT_EQ(drive.reports.size(), 1u);
    ASSERT_EQ(drive.reports[0].hits.size(), 2u);
    EXPECT_EQ(drive.reports[0].hits[0].car, "local");
    EXPECT_EQ(drive.reports[0].hits[1].car, "other");
    ExpectNear(drive.reports[0].hits[1].point, {85.8708f, 0, 57.08455f}, 1e-3f, "the other's nose");
}

TEST(WorldTrace, ALineReadsBackToTheSameState) {
    TraceTick tick;
    tick.timeNs = 8'333'333;
    tick.ballLocation = Vector{0.1f, -2.5e-7f, 92.75f};
    tick.ballVelocity = {1.0f / 3.0f, -0.0f, -650.0f};  // a negative zero keeps its sign
    tick.ballAngularVelocity = {0.1f, -5.5f, 1e-30f};
    tick.cars = {{"local", {1, 2, 17}, {10.5f, -3, 179.99f}, false, true, {1410.1f, -0.2f, 0}, {0, 0, -5.5f}, 0.1f,
                  {1, -0.3f, 1.0f / 3.0f, -1, 0.5f, true, false, true}},
                 {"a \"quoted\" car", {}, {}, true, false, {}, {1e-7f, 2, 3}, 100, {0, 0, 0, 0, -0.0f, false, true, false}}};
    tick.hits = {{"local", {0.3f, 0.7f, 1e-3f}}};
    const std::string line = TraceLine(tick);
    ASSERT_EQ(line.back(), '\n');
    auto back = ParseTraceLine(line);
    ASSERT_TRUE(back) << back.refusal().why;
    EXPECT_EQ(TraceLine(*back), line);

    // Playing the line sets every car's state as the line holds it, the driver's included.
    World world;
    world.SetState(GameState::OfflineGame);
    ASSERT_FALSE(ApplyTick(world, *back));
    const Actor* ball = world.Find(world.ball());
    ASSERT_TRUE(ball);
    EXPECT_EQ(JsonFloats({ball->angularVelocity.X, ball->angularVelocity.Y, ball->angularVelocity.Z}), "[0.1,-5.5,1e-30]");
    for (const TraceCar& expected : tick.cars) {
        const Actor* car = world.FindCar(expected.name);
        ASSERT_TRUE(car) << expected.name;
        const TraceCar played{car->name,     car->location,        car->rotation, car->hasFlip, car->wheelsOnGround,
                              car->velocity, car->angularVelocity, car->boost,    car->controls};
        TraceTick one;
        one.cars = {played};
        TraceTick want;
        want.cars = {expected};
        EXPECT_EQ(TraceLine(one), TraceLine(want)) << expected.name;
    }
}

// Traces written before cars were driven have no velocities, spins, boost or controls: they
// read as a car just placed has them.
TEST(WorldTrace, ALineWithoutTheDriversFieldsReadsThemAsAPlacedCarHasThem) {
    auto tick = ParseTraceLine(
        R"({"time_ns":8333333,"ball":{"location":[0,0,92.75],"velocity":[0,0,-5]},)"
        R"("cars":[{"name":"local","location":[-300,0,17],"rotation":[0,0,0],"has_flip":true,"wheels_on_ground":true}],)"
        R"("hits":[]})");
    ASSERT_TRUE(tick) << tick.refusal().why;
    EXPECT_EQ(JsonFloats({tick->ballAngularVelocity.X, tick->ballAngularVelocity.Y, tick->ballAngularVelocity.Z}),
              "[0,0,0]");
    ASSERT_EQ(tick->cars.size(), 1u);
    const TraceCar& car = tick->cars[0];
    EXPECT_EQ(JsonFloats({car.velocity.X, car.velocity.Y, car.velocity.Z}), "[0,0,0]");
    EXPECT_EQ(JsonFloats({car.angularVelocity.X, car.angularVelocity.Y, car.angularVelocity.Z}), "[0,0,0]");
    EXPECT_EQ(car.boost, Actor::kBoostWhenPlaced);
    EXPECT_TRUE(car.controls == CarControls{});

    // A controls object that names only some inputs leaves the others released.
    auto some = ParseTraceLine(
        R"({"time_ns":0,"ball":null,"cars":[{"name":"local","location":[0,0,17],"rotation":[0,0,0],)"
        R"("has_flip":true,"wheels_on_ground":true,"controls":{"steer":-1,"boost":true}}],"hits":[]})");
    ASSERT_TRUE(some) << some.refusal().why;
    EXPECT_TRUE(some->cars[0].controls == (CarControls{0, -1, 0, 0, 0, false, true, false}));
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
        {"boost past 100", R"({"time_ns":200,"ball":null,"cars":[{"name":"local","location":[0,0,17],"rotation":[0,0,0],"has_flip":true,"wheels_on_ground":true,"boost":100.5}],"hits":[]})",
         "car: \"boost\" is not a number from 0 to 100"},
        {"a car too fast", R"({"time_ns":200,"ball":null,"cars":[{"name":"local","location":[0,0,17],"velocity":[2e5,0,0],"rotation":[0,0,0],"has_flip":true,"wheels_on_ground":true}],"hits":[]})",
         "car: the velocity 2e+05 0 0 is faster than the world allows"},
        {"a spin of two numbers", R"({"time_ns":200,"ball":{"location":[0,0,100],"velocity":[0,0,0],"angular_velocity":[1,2]},"cars":[],"hits":[]})",
         "ball: \"angular_velocity\" is not a list of three numbers"},
        {"controls that are no object", R"({"time_ns":200,"ball":null,"cars":[{"name":"local","location":[0,0,17],"rotation":[0,0,0],"has_flip":true,"wheels_on_ground":true,"controls":[1]}],"hits":[]})",
         "car: \"controls\" is not an object"},
        {"a throttle past 1", R"({"time_ns":200,"ball":null,"cars":[{"name":"local","location":[0,0,17],"rotation":[0,0,0],"has_flip":true,"wheels_on_ground":true,"controls":{"throttle":1.5}}],"hits":[]})",
         "car: controls: \"throttle\" is not a number from -1 to 1"},
        {"a button that is no switch", R"({"time_ns":200,"ball":null,"cars":[{"name":"local","location":[0,0,17],"rotation":[0,0,0],"has_flip":true,"wheels_on_ground":true,"controls":{"jump":1}}],"hits":[]})",
         "car: controls: \"jump\" is not true or false"},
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
