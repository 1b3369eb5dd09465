// The frame pass and the ring: when it draws at all, and what it draws.
#include "Testbed.h"

namespace e2e {
namespace {

// Each case gets one guard further than the one before it, so the expected call lists grow from
// one call to four. The exact comparison makes the order of the guards, and stopping at the first
// that fails, part of the contract.
TEST_F(Testbed, DrawsNothingOutsideAnOfflineGameWithABall) {
    struct Case {
        std::string name;
        std::string setup;
        std::vector<std::string> calls;  // the frame's host calls, in order
    };
    // The online case places a ball, so its empty canvas can't be put down to a missing one.
    const std::vector<Case> cases = {
        {"main menu", "", {"IsInGame"}},
        {"online", "game online\nball place 0 0 100", {"IsInGame", "IsInOnlineGame"}},
        {"no game event", "game offline\ngame event off",
         {"IsInGame", "IsInOnlineGame", "GetGameEventAsServer"}},
        {"no ball", "game offline", {"IsInGame", "IsInOnlineGame", "GetGameEventAsServer", "GetBall"}},
    };
    Run("plugin load Orbwick\nlog calls on");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Going back to the menu first keeps cases apart: "no ball" would draw if the ball placed
        // for "online" were still there.
        Run("game menu\n" + c.setup + "\nframes 1");
        EXPECT_EQ(CanvasCalls(LastFrame()), 0u);
        EXPECT_EQ(HostCalls(LastFrame()), c.calls);
    }
}

// Expected points come from a separate single-precision computation of the ring
// (step = float(2*pi/42), overlap = step / 20), not from the plug-in's constants.
TEST_F(Testbed, FirstSegmentMatchesAnIndependentComputation) {
    struct Case {
        std::string ball;
        std::string ringSize;
        // Segment 0 overshoots both its ends by the overlap: p0 lies at -step/20 (about -0.0075
        // rad, hence the slightly negative Y offset) and p1 at step + step/20 (about 0.157 rad). Z
        // is the ball's height - 92.75 + ring_size, so 500 - 92.75 + 40 = 447.25.
        Vector p1;  // projected first
        Vector p0;
    };
    const Case cases[] = {
        {"0 0 92.75", "15", {51.9244881f, 8.22403145f, 15.0f}, {52.5702629f, -0.393231988f, 15.0f}},
        {"200 100 500", "40", {277.325073f, 112.247086f, 447.25f}, {278.286743f, 99.4144058f, 447.25f}},
    };
    Run("plugin load Orbwick\ngame offline");
    for (const Case& c : cases) {
        SCOPED_TRACE("ring_size " + c.ringSize);
        Run("ball place " + c.ball + "\nring_size " + c.ringSize + "\nframes 1");
        const Ring ring = RingOf(LastFrame());
        // Two projections for each of the 42 segments. These counts are asserted because the
        // indexing below would run past the end of a shorter list.
        ASSERT_EQ(ring.projections.size(), 84u);
        ASSERT_EQ(ring.lines.size(), 42u);
        // The floats are compared exactly, so even a reordering of the plug-in's arithmetic that
        // only changes rounding can fail here.
        EXPECT_EQ(ring.projections[0].in.X, c.p1.X);
        EXPECT_EQ(ring.projections[0].in.Y, c.p1.Y);
        EXPECT_EQ(ring.projections[0].in.Z, c.p1.Z);
        EXPECT_EQ(ring.projections[1].in.X, c.p0.X);
        EXPECT_EQ(ring.projections[1].in.Y, c.p0.Y);
        EXPECT_EQ(ring.projections[1].in.Z, c.p0.Z);
        for (size_t i = 0; i < 42; ++i) {
            // Each segment runs from its start (projected second) to its end (first).
            EXPECT_EQ(ring.lines[i].from.X, ring.projections[2 * i + 1].out.X);
            EXPECT_EQ(ring.lines[i].to.Y, ring.projections[2 * i].out.Y);
            EXPECT_EQ(ring.lines[i].width, 8.0f);
            EXPECT_EQ(ring.projections[2 * i].in.Z, c.p1.Z);
        }
    }
}

TEST_F(Testbed, DefaultRingIsGreyFifteenUnitsAboveTheBallsBottom) {
    Run(OfflineGameWithBall("100 -50 300") + "frames 1");
    const Ring ring = RingOf(LastFrame());
    ASSERT_EQ(ring.lines.size(), 42u);
    EXPECT_TRUE(SameColor(ring.color, {153, 153, 153, 255}));
    // 300 - 92.75 + 15 = 222.25, which a float holds exactly.
    EXPECT_EQ(ring.projections[0].in.Z, 300.0f - 92.75f + 15.0f);
    // One colour for the whole ring, set before its first segment.
    size_t colours = 0;
    // The comparison adds 1 for a colour change and 0 for any other entry.
    for (const auto& e : LastFrame()) colours += e.kind == JournalEntry::Kind::SetColor;
    EXPECT_EQ(colours, 1u);
}

TEST_F(Testbed, ConsoleChangeShowsOnTheVeryNextFrameAndTheRingFollowsTheBall) {
    Run(OfflineGameWithBall() + "frames 1\nring_size 40\nframes 1");
    EXPECT_EQ(RingOf(frames[0]).projections[0].in.Z, 15.0f);
    EXPECT_EQ(RingOf(frames[1]).projections[0].in.Z, 40.0f);

    Run("ball place 500 0 92.75\nframes 1");
    // At ring_size 40 the first point is about 77.3 to the +X side of the ball's centre, so near
    // 577 here; a ring left at the old place would stay well below 500.
    EXPECT_GT(RingOf(LastFrame()).projections[0].in.X, 500.0f);
}

TEST_F(Testbed, DisabledRingDrawsNothingButTheMarkersAndTheFlipDetectorStillLook) {
    Run(OfflineGameWithBall() + "car place 0 -500 17\nhit 0 0 0\nring_enabled 0\nlog calls on\nframes 1");
    EXPECT_TRUE(RingOf(LastFrame()).lines.empty());
    EXPECT_EQ(Crosses(LastFrame()).size(), 1u) << "markers are drawn without the ring";
    auto calls = HostCalls(LastFrame());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "GetLocalCar"), calls.end());

    Run("touch_marker_enabled 0\nframes 1");
    EXPECT_EQ(CanvasCalls(LastFrame()), 0u);
    calls = HostCalls(LastFrame());
    // With ring and markers both off the canvas stays empty, so the host calls are the only trace
    // that the detector still runs.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "HasFlip"), calls.end());
}

TEST_F(Testbed, FramePassReadsItsSettingsEveryFrameInOrder) {
    Run(OfflineGameWithBall() + "log calls on\nframes 1");
    std::vector<std::string> reads;
    // Dropping the eight characters of the prefix turns "getCvar ring_size" into "ring_size".
    for (const std::string& call : HostCalls(LastFrame()))
        if (call.starts_with("getCvar ")) reads.push_back(call.substr(8));
    // ring_size appears twice because it is read again after the marker settings. Repeats count in
    // this comparison, so merging the two reads would fail the test.
    const std::vector<std::string> expected = {
        "ring_enabled",          "ring_size",
        "ring_color",            "touch_marker_enabled",
        "touch_marker_duration", "touch_marker_size",
        "touch_marker_correct_color", "touch_marker_incorrect_color",
        "touch_marker_reset_color",   "ring_size",
    };
    EXPECT_EQ(reads, expected);
}

}  // namespace
}  // namespace e2e
