// Touch markers end to end: hits and flip resets captured, capped, expired, coloured
// against the ring's plane, and drawn as crosses that follow the ball.
#include <optional>

#include "Testbed.h"

namespace e2e {
namespace {

// The plug-in in an offline game: ball resting at the origin's spot, the local car
// beside it on the ground.
std::string Game() { return OfflineGameWithBall() + "car place 0 -500 17\n"; }

TEST_F(Testbed, QueueKeepsTheNewestUpToTheCapOldestFirst) {
    struct Case {
        std::optional<int> cap;        // nothing: the variable keeps its default
        std::vector<float> expectedX;  // contact X of the crosses drawn, oldest first
    };
    const Case cases[] = {{5, {2, 3, 4, 5, 6}}, {1, {6}}, {std::nullopt, {2, 3, 4, 5, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap ? "max_touch_markers " + std::to_string(*c.cap) : "default cap");
        FreshSession();
        std::string script = Game();
        if (c.cap) script += "max_touch_markers " + std::to_string(*c.cap) + "\n";
        for (int i = 1; i <= 6; ++i) script += "hit " + std::to_string(i) + " 0 0\n";
        Run(script + "frames 1");
        std::vector<float> drawn;
        for (const Cross& cross : Crosses(LastFrame())) drawn.push_back(cross.world.X);
        EXPECT_EQ(drawn, c.expectedX);
    }
}

// The age is compared as a 32-bit float of seconds: near one second, nanoseconds round to
// steps of 64, so 32 ns over the duration still reads as the duration (ties go to even).
TEST_F(Testbed, MarkerStaysWhileItsAgeReadsAsNoMoreThanTheDuration) {
    struct Case {
        std::string age;  // the clock's step between the hit and the frame that draws
        size_t crosses;
    };
    const Case cases[] = {
        {"1s", 1},            // exactly the duration: kept
        {"1000000032ns", 1},  // rounds down to the duration
        {"1000000033ns", 0},  // rounds up past it
        {"1001ms", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("age " + c.age);
        FreshSession();
        Run(Game() + "hit 0 0 0\nframes 1 " + c.age);
        EXPECT_EQ(Crosses(LastFrame()).size(), c.crosses);
    }
}

TEST_F(Testbed, CapIsAppliedOnlyWhenTheNextMarkerArrives) {
    struct Case {
        std::string name;
        std::string change;               // made while four markers are on the ball
        std::vector<float> afterNextHit;  // contact X drawn once a fifth hit is added
    };
    const Case cases[] = {
        {"cap lowered to 2", "max_touch_markers 2", {4, 5}},
        {"cap variable removed, read as 0", "variable remove max_touch_markers", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshSession();
        Run(Game() + "hit 1 0 0\nhit 2 0 0\nhit 3 0 0\nhit 4 0 0\n" + c.change + "\nframes 1");
        EXPECT_EQ(Crosses(LastFrame()).size(), 4u) << "nothing is trimmed before an append";
        Run("hit 5 0 0\nframes 1");
        std::vector<float> drawn;
        for (const Cross& cross : Crosses(LastFrame())) drawn.push_back(cross.world.X);
        EXPECT_EQ(drawn, c.afterNextHit);
    }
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
    EXPECT_TRUE(SameColor(crosses[0].color, kDefaultCorrect)) << "on the plane counts as correct";
    EXPECT_TRUE(SameColor(crosses[1].color, kDefaultCorrect));
    EXPECT_TRUE(SameColor(crosses[2].color, kDefaultIncorrect));

    Run("ring_size 25\nframes 1");
    crosses = Crosses(LastFrame());
    ASSERT_EQ(crosses.size(), 3u);
    EXPECT_TRUE(SameColor(crosses[2].color, kDefaultCorrect)) << "a higher ring recolours existing markers";
}

TEST_F(Testbed, NothingButExpiryAndTheCapRemovesMarkers) {
    struct Case {
        std::string name;
        std::string line;
    };
    const Case cases[] = {
        {"round start", "fire round-start"},
        {"game teardown", "fire game-destroyed"},
        {"the Initialize command", "Initialize"},
    };
    Run(Game() + "hit 0 0 0\nframes 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.line + "\nframes 1");
        EXPECT_EQ(Crosses(LastFrame()).size(), 1u);
    }
}

TEST_F(Testbed, HitSoonAfterAClockStartOfZeroIsNotAFlipReset) {
    Run(Game() + "clock start 0s\nwait 50ms\nhit 0 0 0\nframes 1 1ms");
    const auto crosses = Crosses(LastFrame());
    ASSERT_EQ(crosses.size(), 1u);
    EXPECT_FALSE(SameColor(crosses[0].color, kDefaultReset));
}

TEST_F(Testbed, HostileHitsMakeNoMarker) {
    Run(Game() + "car place rival 300 0 17");
    const std::string car = std::to_string(host().world().CarAddress("rival"));
    const std::string ball = std::to_string(host().world().ball());
    struct Case {
        std::string name;
        std::string line;
        size_t crosses;
    };
    const Case cases[] = {
        {"no parameter block", "hit null", 0},
        {"a car's address as the ball", "hit 0 0 0 ball " + car, 0},
        {"an address the world never handed out", "hit 0 0 0 ball 0x1234", 0},
        {"a null ball address", "hit 0 0 0 ball 0", 0},
        // Last, as its marker stays: the same command with the live ball does mark.
        {"the live ball's address", "hit 0 0 0 ball " + ball, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fired = session->hitsFired();
        Run(c.line + "\nframes 1");
        EXPECT_EQ(session->hitsFired(), fired + 1) << "the hit's hooks ran";
        EXPECT_EQ(Crosses(LastFrame()).size(), c.crosses);
    }
}

// The local car regains its flip: the detector's cases.
TEST_F(Testbed, FlipResetDetection) {
    struct Case {
        std::string name;
        std::string car;                // where the car is, the ball's centre being (0, 0, 400)
        std::string wheels;             // ground or air when the flip comes back
        std::optional<Vector> contact;  // the marker's point, or no marker
    };
    const Vector below{0, 0, 400 - 92.75f};
    const Vector centre{0, 0, 400};
    const Case cases[] = {
        {"in the air, 150 straight below", "0 0 250", "air", below},
        {"on the ground", "0 0 250", "ground", std::nullopt},
        {"in the air, 300 away", "300 0 400", "air", std::nullopt},
        {"in the air, exactly 250 below", "0 0 150", "air", below},
        {"in the air, 250.01 below", "0 0 149.99", "air", std::nullopt},
        // Above the ring's plane, yet a reset keeps the reset colour.
        {"in the air, 150 straight above", "0 0 550", "air", Vector{0, 0, 400 + 92.75f}},
        {"in the air, at the ball's centre", "0 0 400", "air", centre},
        {"in the air, 0.0005 from the centre", "0.0005 0 400", "air", centre},
        {"in the air, 0.002 from the centre", "0.002 0 400", "air", Vector{92.75f, 0, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshSession();
        Run(OfflineGameWithBall("0 0 400") + "car place " + c.car + "\ncar flip off\ncar wheels air\nframes 1\n"
            "car wheels " + c.wheels + "\ncar flip on\nframes 1");
        const auto crosses = Crosses(LastFrame());
        ASSERT_EQ(crosses.size(), c.contact ? 1u : 0u);
        if (c.contact) {
            EXPECT_NEAR(crosses[0].world.X, c.contact->X, 1e-4);
            EXPECT_NEAR(crosses[0].world.Y, c.contact->Y, 1e-4);
            EXPECT_NEAR(crosses[0].world.Z, c.contact->Z, 1e-4);
            EXPECT_TRUE(SameColor(crosses[0].color, kDefaultReset));
        }
        // Having seen the flip, the detector needs it lost again before another reset.
        Run("car place 0 0 250\ncar wheels air\nframes 1");
        EXPECT_EQ(Crosses(LastFrame()).size(), c.contact ? 1u : 0u);
    }
}

// The detector remembers the flip only from frames it examined whole: a frame that stops
// before it reads the car leaves its memory (here: flip lost) as it was.
TEST_F(Testbed, FrameThatStopsEarlyLeavesTheDetectorsMemory) {
    struct Case {
        std::string name;
        std::string between;  // after the flip was lost in the air; ends with the car back there
        bool reset;           // whether regaining the flip afterwards is a reset
    };
    const std::string back = "car place 0 0 250\ncar wheels air\ncar flip off\n";
    const Case cases[] = {
        {"no car", "car remove\nframes 1\n" + back, true},
        {"the main menu", "game menu\nframes 1\ngame offline\nball place 0 0 400\n" + back, true},
        {"no ball", "ball remove\nframes 1\nball place 0 0 400\n", true},
        // A whole frame with the flip on the ground does update it: no reset after.
        {"a whole frame on the ground", "car wheels ground\ncar flip on\nframes 1\ncar wheels air\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshSession();
        Run(OfflineGameWithBall("0 0 400") + "car place 0 0 250\ncar wheels air\ncar flip off\nframes 1\n" +
            c.between + "car flip on\nframes 1");
        EXPECT_EQ(Crosses(LastFrame()).size(), c.reset ? 1u : 0u);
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
    EXPECT_TRUE(SameColor(Crosses(LastFrame())[0].color, kDefaultReset));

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
