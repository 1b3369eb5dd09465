// Real play end to end: cars' boxes meet the ball in the ticked world, the plug-in sees the
// hits and the flip resets a game would give it, and traces play back the same run.
#include <cmath>
#include <fstream>
#include <sstream>

#include "FileText.h"
#include "Testbed.h"
#include "Testbed/script/DrawLog.h"

namespace e2e {
namespace {


// A resting ball at the origin and the local car driving through it at 600 u/s along +X.
std::string DriveThrough() {
    return OfflineGameWithBall("0 0 92.75") +
           "car place -300 0 17\n"
           "physics on\n"
           "path begin\n"
           "key 0 -300 0 17\n"
           "key 1 300 0 17\n"
           "path end\n";
}

// The local car hangs upside down in the air under a falling ball, its wheels up: its wheel
// rays reach the ball about 0.55 s in, well before the ball reaches its box. `ground` is the
// host's meaning of wheels on the ground.
std::string UpsideDownUnderTheBall(const std::string& ground = "floor") {
    return OfflineGameWithBall("0 0 500") +
           "car place -14 0 300\n"
           "physics ground " + ground + "\n"
           "physics on\n"
           "path begin local\n"
           "key 0 -14 0 300 0 0 180\n"
           "key 2 -14 0 300 0 0 180\n"
           "path end\n";
}

std::vector<std::string> HitRecords(const std::string& log) {
    std::vector<std::string> hits;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"hit\":") != std::string::npos) hits.push_back(line);
    return hits;
}

float Distance(Vector a, Vector b) { return std::hypot(a.X - b.X, a.Y - b.Y, a.Z - b.Z); }

TEST_F(Testbed, APathThroughTheBallHitsItOnceAtTheTickAndPointWorkedOutByHand) {
    std::ostringstream log;
    testbed::DrawLogWriter writer(log);
    session->SetLog(&writer);
    // Tick 28 (233333333 ns after physics starts) is the first whose box comes within the
    // contact skin of the ball: the nose's top edge at (-85.8708, 0, 57.08455) (see the unit
    // test of the same drive).
    Run(DriveThrough() + "frames 1 233333332ns\n");
    EXPECT_TRUE(HitRecords(log.str()).empty()) << "tick 27 ran, tick 28 is one nanosecond away";
    EXPECT_TRUE(Crosses(LastFrame()).empty());

    Run("frames 1 1ns\n");
    auto hits = HitRecords(log.str());
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NE(hits[0].find(R"("hit":{"car":"local","contact":[-85.87081,0,57.08455],"from":"contact"})"), std::string::npos)
        << hits[0];
    // The frame shows tick 28, so the cross sits at the contact point itself.
    const auto crosses = Crosses(LastFrame());
    ASSERT_EQ(crosses.size(), 1u);
    EXPECT_LT(Distance(crosses[0].world, {-85.8708f, 0, 57.08455f}), 1e-3f);

    Run("frames 120\n");
    EXPECT_EQ(HitRecords(log.str()).size(), 1u) << "the car drives on; the ball it sent away is not hit again";
    EXPECT_EQ(session->hitsFired(), 1);
}

TEST_F(Testbed, FramesOnTicksShowEachTickExactly) {
    // 1/120 s is no whole number of nanoseconds: a fixed step of 8333333 ns drifts behind the
    // ticks (its third frame would show tick 2 again). A step of one tick does not.
    Run(DriveThrough() + "frames 3 ticks\n");
    EXPECT_EQ(session->dynamics().physics().ticksRun(), 3);
    const int64_t start = session->dynamics().physics().startNs();
    EXPECT_EQ(host().clock().Now() - start, 25'000'000);
    for (int64_t tick = 4; tick <= 121; ++tick) {
        Run("frames 1 ticks\n");
        ASSERT_EQ(session->dynamics().physics().ticksRun(), tick);
        ASSERT_EQ(host().clock().Now() - start, testbed::PhysicsWorld::TickTimeNs(tick));
    }
}

TEST_F(Testbed, WheelsOnTheBallInTheAirGiveTheFlipBackAndThePluginDrawsTheReset) {
    std::ostringstream log;
    testbed::DrawLogWriter writer(log);
    session->SetLog(&writer);
    Run(UpsideDownUnderTheBall() + "frames 1\ndodge\nframes 1\n");
    const testbed::Actor* car = host().world().FindCar("local");
    ASSERT_FALSE(car->hasFlip) << "the dodge spent it";

    // The ball falls onto the wheels; no script line touches the flip.
    std::optional<Cross> reset;
    for (int frame = 0; frame < 60 && !reset; ++frame) {
        Run("frames 1\n");
        for (const Cross& cross : Crosses(LastFrame()))
            if (SameColor(cross.color, kDefaultReset)) reset = cross;
    }
    ASSERT_TRUE(reset) << "no reset cross within a second";
    EXPECT_TRUE(car->hasFlip);
    EXPECT_FALSE(car->wheelsOnGround) << "wheels on the ball are still in the air";
    EXPECT_TRUE(HitRecords(log.str()).empty()) << "the rays reach the ball before the box does";

    // The detector's point: on the ball's surface, towards the car's origin.
    const Vector ball = host().world().Find(host().world().ball())->location;
    const Vector towards = car->location - ball;
    const float length = std::hypot(towards.X, towards.Y, towards.Z);
    const Vector expected = ball + towards * (testbed::World::kBallRadius / length);
    EXPECT_LT(Distance(reset->world, expected), 1e-3f);

    Run("frames 30\n");
    EXPECT_EQ(HitRecords(log.str()).size(), 1u) << "then the ball meets the wheels' face: one hit";
}

TEST_F(Testbed, TheHostsMeaningOfGroundDecidesWhetherThePluginSeesTheReset) {
    // The same air dribble under both meanings: the flip returns on the same tick; with the
    // ball counted as ground the detector asks AnyWheelTouchingGround on that very frame,
    // hears yes, and draws nothing.
    const struct {
        const char* ground;
        bool wheelsOnGround;  // on the frame the flip returns
        bool resetCross;
    } cases[] = {{"floor", false, true}, {"any", true, false}};
    std::vector<int> flipFrames;
    for (const auto& c : cases) {
        FreshSession();
        Run(UpsideDownUnderTheBall(c.ground) + "frames 1\ndodge\n");
        const testbed::Actor* car = host().world().FindCar("local");
        ASSERT_FALSE(car->hasFlip) << c.ground;
        int frame = 0;
        bool reset = false;
        for (; frame < 60 && !car->hasFlip; ++frame) Run("frames 1\n");
        ASSERT_TRUE(car->hasFlip) << c.ground << ": the flip did not come back";
        flipFrames.push_back(frame);
        EXPECT_EQ(car->wheelsOnGround, c.wheelsOnGround) << c.ground;
        for (int more = 0; more < 60; ++more) {
            for (const Cross& cross : Crosses(LastFrame()))
                if (SameColor(cross.color, kDefaultReset)) reset = true;
            Run("frames 1\n");
        }
        EXPECT_EQ(reset, c.resetCross) << c.ground;
    }
    EXPECT_EQ(flipFrames[0], flipFrames[1]) << "the flip comes back by the game's rule either way";
}

TEST_F(Testbed, ARecordedTracePlayedBackGivesTheSameDrawLog) {
    const std::string trace = ::testing::TempDir() + "/played-back.jsonl";
    std::ostringstream recorded;
    {
        testbed::DrawLogWriter writer(recorded);
        session->SetLog(&writer);
        Run(UpsideDownUnderTheBall() + "world record " + trace + "\nframes 3\ndodge\nframes 90\nworld record off\n");
        session->SetLog(nullptr);
    }
    FreshSession();
    std::ostringstream played;
    testbed::DrawLogWriter writer(played);
    session->SetLog(&writer);
    Run(OfflineGameWithBall("0 0 500") + "car place -14 0 300\nworld play " + trace + "\nframes 93\n");
    ASSERT_GE(HitRecords(recorded.str()).size(), 1u) << "the run hit the ball";
    EXPECT_EQ(played.str(), recorded.str());
}

TEST_F(Testbed, MotionOnLeavesTheWorldToTheTicksAndToTracePlayback) {
    const std::string trace = ::testing::TempDir() + "/motion-precedence.jsonl";
    Run(UpsideDownUnderTheBall() + "world record " + trace + "\nframes 30\nworld record off\n");
    const struct {
        const char* label;
        std::string script;
    } cases[] = {
        {"the ticked world", UpsideDownUnderTheBall() + "ball velocity 200 0 300\n"},
        {"trace playback", OfflineGameWithBall("0 0 400") + "car place -14 0 300\nworld play " + trace + "\n"},
    };
    for (const auto& c : cases) {
        // Where the ball and the car end up, without and with the per-frame motion switched on.
        std::vector<Vector> states[2];
        for (int motion = 0; motion < 2; ++motion) {
            FreshSession();
            Run(c.script + (motion ? "motion on\n" : "") + "frames 30\n");
            const testbed::World& world = host().world();
            const testbed::Actor* ball = world.Find(world.ball());
            const testbed::Actor* car = world.Find(world.localCar());
            ASSERT_TRUE(ball && car) << c.label;
            states[motion] = {ball->location, ball->velocity, car->location};
        }
        ASSERT_NE(states[0][0].Z, 400.0f) << c.label << ": the ball moved";
        for (size_t i = 0; i < states[0].size(); ++i) {
            EXPECT_EQ(states[1][i].X, states[0][i].X) << c.label << ", value " << i;
            EXPECT_EQ(states[1][i].Y, states[0][i].Y) << c.label << ", value " << i;
            EXPECT_EQ(states[1][i].Z, states[0][i].Z) << c.label << ", value " << i;
        }
    }
}

TEST_F(Testbed, BadPathsAndTracesAreRefusedWithTheirLine) {
    const std::string trace = ::testing::TempDir() + "/bad.jsonl";
    const std::string line1 = R"({"time_ns":100,"ball":null,"cars":[],"hits":[]})";
    const struct {
        const char* label;
        std::string traceText;  // written to `trace` first, when not empty
        std::string script;
        int line;
        std::string reason;
    } cases[] = {
        {"a path going back in time", "", "path begin\nkey 1 0 0 17\nkey 0.5 0 0 17\npath end\n", 3,
         "key times must go forward"},
        {"a NaN position", "", "path begin\nkey 0 nan 0 17\nkey 1 0 0 17\nkey 2 0 0 17\npath end\n", 2,
         "'nan' is not a finite number"},
        {"an infinite orientation", "", "path begin\nkey 0 0 0 17 inf 0 0\nkey 1 0 0 17\nkey 2 0 0 17\npath end\n", 2,
         "'inf' is not a finite number"},
        {"a path never ended", "", "game offline\npath begin\nkey 0 0 0 17\n", 2, "this path is never ended"},
        {"a key outside a path", "", "key 0 0 0 17\n", 1, "'key' belongs inside a path"},
        {"a trace line that does not parse", line1 + "\n{\"time_ns\":\n", "game offline\nworld play " + trace + "\n",
         2, trace + ":2: not a JSON line"},
        {"a trace going back in time", line1 + "\n" + R"({"time_ns":99,"ball":null,"cars":[],"hits":[]})" + "\n",
         "game offline\nworld play " + trace + "\n", 2, trace + ":2: time goes backwards"},
        {"a trace that cannot be written", "", "game offline\nworld record /dev/full\nphysics on\nframes 1\n", 4,
         "/dev/full: writing the trace failed: No space left on device"},
        {"a dodge without physics", "", "game offline\ncar place 0 0 300\ndodge\n", 3, "use 'physics on' first"},
        {"frames on ticks without physics", "", "game offline\nframes 2 ticks\n", 2, "use 'physics on' first"},
        {"a meaning of ground that is not one", "", "physics ground ball\n", 1, "physics ground floor|any"},
    };
    for (const auto& c : cases) {
        FreshSession();
        if (!c.traceText.empty()) std::ofstream(trace) << c.traceText;
        const testbed::ScriptError error = RunRefused(c.script);
        EXPECT_EQ(error.line, c.line) << c.label;
        EXPECT_NE(error.why.find(c.reason), std::string::npos) << c.label << ": " << error.why;
    }
}

// Lines of the driver's commands whose words are wrong are refused when the script is parsed,
// before anything runs; those that need a state of the world are refused when they run.
TEST_F(Testbed, DriversLinesThatAreWrongAreRefusedWithTheirLine) {
    const struct {
        const char* label;
        std::string script;
        int line;
        std::string reason;
        bool whenParsed;
    } cases[] = {
        {"controls without physics", "game offline\ncar place 0 0 17\ncontrols throttle 1\n", 3,
         "controls drive cars in the ticked world: use 'physics on' first", false},
        {"controls for a car that is not there", "game offline\ncar place 0 0 17\nphysics on\ncontrols ghost throttle 1\n",
         4, "there is no car named 'ghost'", false},
        {"an axis past 1", "controls throttle 1.5\n", 1, "throttle takes a number from -1 to 1, not 1.5", true},
        {"an axis below -1", "controls other steer -1.0001\n", 1, "steer takes a number from -1 to 1, not -1.0001", true},
        {"an axis without its number", "controls jump roll\n", 1, "roll takes a number from -1 to 1", true},
        {"an axis with a word for its number", "controls pitch nan\n", 1, "'nan' is not a number", true},
        {"an input twice", "controls jump steer 1 jump\n", 1, "'jump' is named twice", true},
        {"an axis twice", "controls yaw 1 yaw -1\n", 1, "'yaw' is named twice", true},
        {"a word that is no input", "controls throttle 1 brake\n", 1,
         "'brake' is not an input; usage: controls [CAR] [throttle T]", true},
        {"none with inputs", "controls none jump\n", 1, "'none' stands alone", true},
        {"car place with five words", "game offline\ncar place 1 2 3 4 5\n", 2,
         "usage: car place [NAME] X Y Z [YAW PITCH ROLL] |", true},
        {"an orientation that is no number", "game offline\ncar place octane 1 2 17 90 0 up\n", 2,
         "'up' is not a number", true},
        {"boost past 100", "car boost 101\n", 1, "a car's boost is an amount from 0 to 100, not 101", true},
        {"boost below 0", "car boost other -1\n", 1, "a car's boost is an amount from 0 to 100, not -1", true},
        {"boost for a car that is not there", "game offline\ncar boost ghost 50\n", 2, "there is no car named 'ghost'",
         false},
        {"spin without a ball", "game offline\nball spin 0 0 1\n", 2, "there is no ball to spin", false},
        {"an arena that is not one", "physics arena wall\n", 1,
         "usage: physics on|off | physics ground floor|any | physics arena floor|box", true},
    };
    ExpectRefusedLines(cases);
}

TEST_F(Testbed, DriversLinesLandOnTheActorsAsGiven) {
    using testbed::CarControls;
    Run("game offline\nball place 0 0 92.75\ncar place 0 0 17\ncar place other 500 0 17\nphysics on\n");
    testbed::World& world = host().world();
    const struct {
        const char* line;
        const char* car;
        CarControls expected;
    } cases[] = {
        {"controls boost yaw -0.5 throttle 1 handbrake", "local", {1, 0, 0, -0.5f, 0, false, true, true}},
        {"controls other roll 0.25 jump pitch -1 steer -0.75", "other", {0, -0.75f, -1, 0, 0.25f, true, false, false}},
        {"controls steer 0.5", "local", {0, 0.5f, 0, 0, 0, false, false, false}},  // the rest released
        {"controls local throttle -1 jump", "local", {-1, 0, 0, 0, 0, true, false, false}},
        {"controls local none", "local", {}},
        {"controls other", "other", {}},
        {"controls handbrake", "local", {0, 0, 0, 0, 0, false, false, true}},
        {"controls", "local", {}},
    };
    CarControls held[2] = {};  // what local and other hold, line after line
    for (const auto& c : cases) {
        Run(std::string(c.line) + "\n");
        held[std::string(c.car) == "other"] = c.expected;
        EXPECT_TRUE(world.FindCar("local")->controls == held[0]) << c.line;
        EXPECT_TRUE(world.FindCar("other")->controls == held[1]) << c.line << ": the other car keeps its own";
    }

    // A car placed with an orientation takes it; placed again without one, it keeps it.
    Run("car place other 100 200 300 90 -30 180\ncar place other 0 0 17\ncar boost other 100\ncar boost 0\n"
        "ball spin 1 -2.5 6\n");
    const testbed::Actor* other = world.FindCar("other");
    EXPECT_EQ(other->rotation.yaw, 90.0f);
    EXPECT_EQ(other->rotation.pitch, -30.0f);
    EXPECT_EQ(other->rotation.roll, 180.0f);
    EXPECT_EQ(other->location.Z, 17.0f);
    EXPECT_EQ(other->boost, 100.0f);
    EXPECT_EQ(world.FindCar("local")->boost, 0.0f);
    const Vector spin = world.Find(world.ball())->angularVelocity;
    EXPECT_TRUE(spin.X == 1.0f && spin.Y == -2.5f && spin.Z == 6.0f);
}

// The default scenario, the README's first run, tells its story in five crosses, each from the
// world's own contacts and wheels: the roof's lift and a second lift (green), the flip given
// back by the wheels on the ball (yellow), the wheels' face (green), the nose on the ball's side
// (red). A change in the physics that loses a part of the story shows here, not only in the
// pictures.
TEST_F(Testbed, TheDefaultScenarioShowsItsFiveTouchesInOrder) {
    const std::string text = ReadFileText(std::string(SCENARIO_DIR) + "/default.script");
    const size_t page = text.find("\npage open");
    ASSERT_NE(page, std::string::npos);

    // A marker keeps its offset from the ball's centre while it lasts: a new offset is a new marker.
    struct Marker {
        Vector offset;
        std::string color;
    };
    std::vector<Marker> markers;
    session->AddFrameObserver([&](testbed::Session& s) {
        const testbed::Actor* ball = s.host().world().Find(s.host().world().ball());
        if (!ball) return;
        for (const Cross& cross : Crosses(s.host().journal().entries())) {
            const Vector offset = cross.world - ball->location;
            bool known = false;
            for (const Marker& m : markers) known = known || Distance(m.offset, offset) < 0.01f;
            if (known) continue;
            const std::string color = SameColor(cross.color, kDefaultCorrect)     ? "correct"
                                      : SameColor(cross.color, kDefaultIncorrect) ? "incorrect"
                                      : SameColor(cross.color, kDefaultReset)     ? "reset"
                                                                                  : "other";
            markers.push_back({offset, color});
        }
    });
    Run(text.substr(0, page + 1));

    std::vector<std::string> colors;
    for (const Marker& m : markers) colors.push_back(m.color);
    EXPECT_EQ(colors, (std::vector<std::string>{"correct", "correct", "reset", "correct", "incorrect"}));
    EXPECT_EQ(session->hitsFired(), 4) << "four of them are hits; the reset is the plug-in's own";
}
}  // namespace
}  // namespace e2e
