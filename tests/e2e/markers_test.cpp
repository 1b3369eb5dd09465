// Touch markers end to end: hits and flip resets captured, capped, expired, coloured
// against the ring's plane, and drawn as crosses that follow the ball.
#include "Testbed.h"

namespace e2e {
namespace {

const LinearColor kCorrect{0, 128, 0, 255};
const LinearColor kIncorrect{128, 0, 0, 255};
const LinearColor kReset{248, 248, 51, 255};

// The plug-in in an offline game: ball resting at the origin's spot, the local car
// beside it on the ground.
std::string Game() { return OfflineGameWithBall() + "car place 0 -500 17\n"; }

TEST_F(Testbed, QueueKeepsTheNewestUpToTheCapOldestFirst) {
    struct Case {
        int cap;
        std::vector<float> expectedX;  // contact X of the crosses drawn, oldest first
    };
    const Case cases[] = {{5, {2, 3, 4, 5, 6}}, {1, {6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("max_touch_markers " + std::to_string(c.cap));
        TearDown();  // a fresh session for each case
        SetUp();
        std::string script = Game() + "max_touch_markers " + std::to_string(c.cap) + "\n";
        for (int i = 1; i <= 6; ++i) script += "hit " + std::to_string(i) + " 0 0\n";
        Run(script + "frames 1");
        std::vector<float> drawn;
        for (const Cross& cross : Crosses(LastFrame())) drawn.push_back(cross.world.X);
        EXPECT_EQ(drawn, c.expectedX);
    }
}

TEST_F(Testbed, MarkerExactlyAsOldAsTheDurationStaysAndOlderOnesGo) {
    Run(Game() + "hit 0 0 0\nframes 1 1s");
    EXPECT_EQ(Crosses(LastFrame()).size(), 1u) << "an age equal to the duration is kept";
    Run("frames 1 1ms");
    EXPECT_TRUE(Crosses(LastFrame()).empty());
}

TEST_F(Testbed, TwoSecondDurationExpiresMarkersFromZeroAndOneSecondAtThreeAndAHalf) {
    Run(Game() + "touch_marker_duration 2\nclock start 0s\n"
                 "hit 1 0 0\nwait 1s\nhit 2 0 0\nwait 2s\nhit 3 0 0\nframes 1 500ms");
    const auto crosses = Crosses(LastFrame());
    ASSERT_EQ(crosses.size(), 1u);
    EXPECT_EQ(crosses[0].world.X, 3.0f);
}

TEST_F(Testbed, HitIsIgnoredWhileMarkersAreOffOrOnline) {
    Run(Game() + "touch_marker_enabled 0\nhit 1 0 0\ntouch_marker_enabled 1\n"
                 "game online\nhit 2 0 0\ngame offline\nframes 1");
    EXPECT_TRUE(Crosses(LastFrame()).empty());
}

TEST_F(Testbed, HitByAnyCarCountsAndTheMarkerKeepsItsOffsetFromTheBall) {
    Run(Game() + "ball place 0 0 0\ncar place rival 300 0 17\nhit 10 0 -80 by rival\nframes 1");
    auto crosses = Crosses(LastFrame());
    ASSERT_EQ(crosses.size(), 1u);
    EXPECT_EQ(crosses[0].world.X, 10.0f);
    EXPECT_EQ(crosses[0].world.Z, -80.0f);

    Run("ball place 100 50 200\nframes 1");
    crosses = Crosses(LastFrame());
    ASSERT_EQ(crosses.size(), 1u);
    EXPECT_EQ(crosses[0].world.X, 110.0f);
    EXPECT_EQ(crosses[0].world.Y, 50.0f);
    EXPECT_EQ(crosses[0].world.Z, 120.0f);
}

TEST_F(Testbed, CrossIsTwoArmsOfTheMarkerSizeAroundTheProjectedPoint) {
    Run(Game() + "hit 0 0 0\nframes 1");
    const auto crosses = Crosses(LastFrame());
    ASSERT_EQ(crosses.size(), 1u);
    const Cross& c = crosses[0];
    EXPECT_EQ(c.horizontal.from.X, c.screen.X - 8);
    EXPECT_EQ(c.horizontal.to.X, c.screen.X + 8);
    EXPECT_EQ(c.horizontal.from.Y, c.screen.Y);
    EXPECT_EQ(c.horizontal.to.Y, c.screen.Y);
    EXPECT_EQ(c.vertical.from.Y, c.screen.Y - 8);
    EXPECT_EQ(c.vertical.to.Y, c.screen.Y + 8);
    EXPECT_EQ(c.vertical.from.X, c.screen.X);
    EXPECT_EQ(c.horizontal.width, 4.0f);
    EXPECT_EQ(c.vertical.width, 4.0f);
}

TEST_F(Testbed, ColourComesFromTheRingPlaneAtDrawTime) {
    // Ball centre at 92.75, ring 15: the plane is z = 15. Offsets -77.75 (on the plane),
    // -80 (below) and -70 (above).
    Run(Game() + "hit 0 0 15\nhit 1 0 12.75\nhit 2 0 22.75\nframes 1");
    auto crosses = Crosses(LastFrame());
    ASSERT_EQ(crosses.size(), 3u);
    EXPECT_TRUE(SameColor(crosses[0].color, kCorrect)) << "on the plane counts as correct";
    EXPECT_TRUE(SameColor(crosses[1].color, kCorrect));
    EXPECT_TRUE(SameColor(crosses[2].color, kIncorrect));

    Run("ring_size 25\nframes 1");
    crosses = Crosses(LastFrame());
    ASSERT_EQ(crosses.size(), 3u);
    EXPECT_TRUE(SameColor(crosses[2].color, kCorrect)) << "a higher ring recolours existing markers";
}

TEST_F(Testbed, RoundStartAndTeardownLeaveMarkersAlone) {
    Run(Game() + "hit 0 0 0\nfire round-start\nfire game-destroyed\nframes 1");
    EXPECT_EQ(Crosses(LastFrame()).size(), 1u);
}

TEST_F(Testbed, HitSoonAfterAClockStartOfZeroIsNotAFlipReset) {
    Run(Game() + "clock start 0s\nwait 50ms\nhit 0 0 0\nframes 1 1ms");
    const auto crosses = Crosses(LastFrame());
    ASSERT_EQ(crosses.size(), 1u);
    EXPECT_FALSE(SameColor(crosses[0].color, kReset));
}

TEST_F(Testbed, HostileHitsMakeNoMarker) {
    Run(Game() + "car place rival 300 0 17");
    const uintptr_t car = host().world().CarAddress("rival");
    Run("hit null\nhit 0 0 0 ball " + std::to_string(car) + "\nhit 0 0 0 ball 0x1234\nhit 0 0 0 ball 0\nframes 1");
    EXPECT_TRUE(Crosses(LastFrame()).empty());
    EXPECT_EQ(session->hitsFired, 4);
}

// The local car regains its flip: the detector's cases.
TEST_F(Testbed, FlipResetDetection) {
    struct Case {
        std::string name;
        std::string car;     // where the car is, relative to a ball at (0, 0, 400)
        std::string wheels;  // ground or air when the flip comes back
        bool marker;
    };
    const Case cases[] = {
        {"in the air, 150 straight below", "0 0 250", "air", true},
        {"on the ground", "0 0 250", "ground", false},
        {"in the air, 300 away", "300 0 400", "air", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();  // a fresh session for each case
        SetUp();
        Run(OfflineGameWithBall("0 0 400") + "car place " + c.car + "\ncar flip off\ncar wheels air\nframes 1\n"
            "car wheels " + c.wheels + "\ncar flip on\nframes 1");
        const auto crosses = Crosses(LastFrame());
        ASSERT_EQ(crosses.size(), c.marker ? 1u : 0u);
        if (c.marker) {
            EXPECT_EQ(crosses[0].world.X, 0.0f);
            EXPECT_EQ(crosses[0].world.Y, 0.0f);
            EXPECT_EQ(crosses[0].world.Z, 400.0f - 92.75f);
            EXPECT_TRUE(SameColor(crosses[0].color, kReset));
        }
        // Having seen the flip, the detector needs it lost again before another reset.
        Run("car place 0 0 250\ncar wheels air\nframes 1");
        EXPECT_EQ(Crosses(LastFrame()).size(), c.marker ? 1u : 0u);
    }
}

TEST_F(Testbed, FirstExaminedFrameAfterLoadNeverReportsAReset) {
    // Everything a detection needs: in the air, flip available, right below the ball.
    Run(OfflineGameWithBall("0 0 400") + "car place 0 0 250\ncar wheels air\ncar flip on\nframes 1");
    EXPECT_TRUE(Crosses(LastFrame()).empty());
}

TEST_F(Testbed, FlipResetWhileMarkersAreOffIsKeptThenExpiresBeforeDrawing) {
    const std::string regain = "car flip off\nframes 1\ncar flip on\nframes 1\n";
    Run(OfflineGameWithBall("0 0 400") + "car place 0 0 250\ncar wheels air\ntouch_marker_enabled 0\n" + regain);
    EXPECT_TRUE(Crosses(LastFrame()).empty()) << "recorded but not drawn";
    Run("touch_marker_enabled 1\nframes 1");
    ASSERT_EQ(Crosses(LastFrame()).size(), 1u);
    EXPECT_TRUE(SameColor(Crosses(LastFrame())[0].color, kReset));

    // Recorded while off, then stale by the time markers come back: expired first.
    Run("touch_marker_enabled 0\nwait 2s\n" + regain + "wait 2s\ntouch_marker_enabled 1\nframes 1");
    EXPECT_TRUE(Crosses(LastFrame()).empty());
}

TEST_F(Testbed, ReloadStartsWithNoMarkersAndAFreshDetector) {
    Run(OfflineGameWithBall("0 0 400") + "car place 0 0 250\ncar wheels air\ncar flip off\nhit 0 0 400\nframes 1\n"
        "plugin unload Orbwick\nplugin load Orbwick\ncar flip on\nframes 1");
    EXPECT_TRUE(Crosses(LastFrame()).empty()) << "old markers gone and no reset on the first frame";
}

}  // namespace
}  // namespace e2e
