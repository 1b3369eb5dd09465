// The live window's pieces without a display: the mouse camera's geometry, the status
// panel's facts read from what the real plug-in drew, and the frame pacing's arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "Testbed/window/FramePacing.h"
#include "Testbed/window/OrbitCamera.h"
#include "Testbed/window/StatusPanel.h"
#include "Testbed/script/Script.h"
#include "Testbed/script/ScriptRun.h"
#include "TestWorld.h"

namespace testbed {
namespace {

double Distance(Vector a, Vector b) {
    const double dx = double(a.X) - b.X, dy = double(a.Y) - b.Y, dz = double(a.Z) - b.Z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Camera CameraLookingAt(Vector pivot) {
    Camera camera;
    camera.location = {-1600.0f, 0.0f, 420.0f};
    camera.LookAt(pivot);
    return camera;
}

TEST(OrbitCamera, TurnsAroundThePivotAtTheSameDistanceAndKeepsItCentred) {
    const Vector pivot{0.0f, 0.0f, 300.0f};
    Camera camera = CameraLookingAt(pivot);
    const double before = Distance(camera.location, pivot);

    OrbitCamera(camera, pivot, 90.0, 10.0);

    EXPECT_NEAR(Distance(camera.location, pivot), before, 0.05);
    // A quarter turn from behind the ball (-X) to the camera's left, which is -Y.
    EXPECT_LT(camera.location.Y, -1000.0f);
    EXPECT_NEAR(camera.location.X, 0.0f, 1.0f);
    EXPECT_GT(camera.location.Z, 420.0f);  // raised
    const Vector2F centre = camera.Project(pivot);
    EXPECT_NEAR(centre.X, camera.width / 2.0f, 0.01f);
    EXPECT_NEAR(centre.Y, camera.height / 2.0f, 0.01f);

    // However far the drag goes, the camera stops short of straight above the pivot.
    OrbitCamera(camera, pivot, 0.0, 500.0);
    const double elevation =
        std::asin((double(camera.location.Z) - pivot.Z) / Distance(camera.location, pivot)) * 180.0 / 3.14159265358979;
    EXPECT_NEAR(elevation, kOrbitMaxElevation, 0.01);
    EXPECT_NEAR(Distance(camera.location, pivot), before, 0.05);
}

TEST(OrbitCamera, ZoomMovesAlongTheLineOfSightWithinItsLimits) {
    const Vector pivot{0.0f, 0.0f, 300.0f};
    Camera camera = CameraLookingAt(pivot);
    const float yaw = camera.yawDegrees, pitch = camera.pitchDegrees;
    const double before = Distance(camera.location, pivot);

    ZoomCamera(camera, pivot, 0.5);
    EXPECT_NEAR(Distance(camera.location, pivot), before * 0.5, 0.05);
    EXPECT_EQ(camera.yawDegrees, yaw);
    EXPECT_EQ(camera.pitchDegrees, pitch);

    ZoomCamera(camera, pivot, 1e-6);
    EXPECT_NEAR(Distance(camera.location, pivot), kZoomMinDistance, 0.05);
    const Vector closest = camera.location;
    ZoomCamera(camera, pivot, 0.5);  // already at the limit: nothing moves
    EXPECT_EQ(Distance(camera.location, closest), 0.0);
}

TEST(OrbitCamera, PivotIsTheBallOrElseTheFloorPointLookedAt) {
    World world;
    Camera camera;
    camera.location = {0.0f, 0.0f, 1000.0f};
    camera.yawDegrees = 0.0f;
    camera.pitchDegrees = -45.0f;
    const Vector floor = OrbitPivot(camera, world);
    EXPECT_NEAR(floor.X, 1000.0f, 0.1f);
    EXPECT_NEAR(floor.Y, 0.0f, 0.1f);
    EXPECT_NEAR(floor.Z, 0.0f, 0.1f);

    world.SetState(GameState::OfflineGame);
    ASSERT_FALSE(world.PlaceBall({120.0f, -40.0f, 300.0f})) << "not refused";
    const Vector ball = OrbitPivot(camera, world);
    EXPECT_EQ(ball.X, 120.0f);
    EXPECT_EQ(ball.Y, -40.0f);
    EXPECT_EQ(ball.Z, 300.0f);
}

// The facts of a frame of the real plug-in, as the panel would show them.
StatusFacts FactsAfter(const std::string& text) {
    const std::unique_ptr<Session> session = testworld::NewSession();
    StatusFacts seen;
    session->AddFrameObserver([&](Session& s) { seen = StatusOf(s, s.host().journal().entries()); });
    testworld::RunScript(ScriptLanguage(), *session, text);
    return seen;
}

TEST(StatusPanel, CountsTheLinesOnTheCanvasNotTheHits) {
    const std::string setup =
        "plugin load Orbwick\ngame offline\nball place 0 0 300\ncar place 0 -400 17\nclock start 0ns\n"
        "hit 0 0 -90 from-ball\nhit 0 60 70 from-ball\n";
    const StatusFacts drawn = FactsAfter(setup + "frames 3\n");
    EXPECT_EQ(drawn.frame, 3);
    EXPECT_EQ(drawn.gameState, "offline");
    EXPECT_EQ(drawn.hitsFired, 2);
    EXPECT_EQ(drawn.lines, 42 + 2 * 2);               // the ring's 42 segments, two arms per touch
    EXPECT_EQ(drawn.plugins, "Orbwick");
    EXPECT_DOUBLE_EQ(drawn.clockSeconds, 3 * 16'666'667 / 1e9);

    // The same hits with the markers switched off: hits fired, only the ring drawn.
    const StatusFacts hidden = FactsAfter(setup + "touch_marker_enabled 0\nframes 3\n");
    EXPECT_EQ(hidden.hitsFired, 2);
    EXPECT_EQ(hidden.lines, 42);

    // Nothing loaded: nothing drawn, and the panel says so.
    const StatusFacts empty = FactsAfter("game offline\nframes 1\n");
    EXPECT_EQ(empty.lines, 0);
    EXPECT_EQ(empty.plugins, "none");
}

TEST(FramePacing, EveryFrameStaysStillForItsClockStepCappedTheFirstToo) {
    constexpr int64_t kNoFrameYet = -1;
    constexpr int64_t kStep = 16'666'667;
    constexpr int64_t kStart = 12'345'678'901'234;
    struct Case {
        const char* name;
        int64_t previousClock;   // the clock at the frame before (kNoFrameYet: this is the first)
        int64_t clockNow;
        int64_t frameStep;       // the session's step, which the first frame stays still for
        int64_t expected;
    };
    const Case cases[] = {
        {"first frame: the session's step", kNoFrameYet, kStart, kStep, kStep},
        {"first frame: a step longer than the cap", kNoFrameYet, kStart, 9 * kLongestStillNs, kLongestStillNs},
        {"first frame: the largest step", kNoFrameYet, kStart, INT64_MAX, kLongestStillNs},
        {"first frame: a step of nothing", kNoFrameYet, kStart, 0, 0},
        {"later frame: the clock's advance", kStart, kStart + kStep, kStep, kStep},
        {"later frame: a long wait, capped", kStart, kStart + 60 * kLongestStillNs, kStep, kLongestStillNs},
        {"later frame: exactly the cap", kStart, kStart + kLongestStillNs, kStep, kLongestStillNs},
        {"later frame: a clock set back stays still", kStart, kStart - kStep, kStep, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer;
        if (c.previousClock != kNoFrameYet) pacer.StillNs(c.previousClock, c.frameStep);
        EXPECT_EQ(pacer.StillNs(c.clockNow, c.frameStep), c.expected);
    }
}

TEST(FramePacing, DeadlinesRunOnFromTheLastOneUntilTheyFallTooFarBehind) {
    using Clock = FramePacer::Clock;
    const Clock::time_point start{std::chrono::seconds(100)};
    constexpr int64_t kStill = 16'666'667;
    const auto still = std::chrono::nanoseconds(kStill);

    FramePacer pacer;
    const Clock::time_point first = pacer.Deadline(start, kStill);
    EXPECT_EQ(first, start + still);
    // Woken a little late: the next deadline counts from the last one, not from the waking.
    EXPECT_EQ(pacer.Deadline(first + std::chrono::milliseconds(3), kStill), first + still);
    // Fallen far behind: pacing starts afresh at the moment given.
    const Clock::time_point late = first + still + kFallBehindLimit + still + std::chrono::milliseconds(1);
    EXPECT_EQ(pacer.Deadline(late, kStill), late);
    // After a pause the deadline counts from its own start again.
    pacer.Restart();
    const Clock::time_point resumed = late + std::chrono::seconds(5);
    EXPECT_EQ(pacer.Deadline(resumed, kStill), resumed + still);
}

}  // namespace
}  // namespace testbed
