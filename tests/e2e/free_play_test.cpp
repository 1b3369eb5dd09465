// Free play as the program sets it up: its command line refused where it must be before any
// window opens, its own set-up and the built-in shots run clean headless and put the car and
// the ball where they say.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "FileText.h"
#include "TestWorld.h"
#include "Testbed/app/FreePlay.h"
#include "Testbed/host/Host.h"
#include "Testbed/ui/SessionWithPage.h"

namespace {

struct FreePlayOutcome {
    int status;
    std::string errors;
};

// The program with no display: nothing here may get as far as opening the window.
FreePlayOutcome RunWithoutDisplay(const std::string& arguments) {
    const std::string errors = ::testing::TempDir() + "/free-play-errors.txt";
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(TESTBED_PROGRAM) + " " + arguments + " >/dev/null 2>" + errors;
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, e2e::ReadFileText(errors)};
}

void WriteShots(const std::string& folder, int count, const std::string& line) {
    std::filesystem::create_directories(folder);
    for (int i = 1; i <= count; ++i) std::ofstream(folder + "/0" + std::to_string(i) + "-shot.script") << line << "\n";
}

TEST(FreePlay, RefusesABadCommandLineOrShotBeforeTheWindowOpens) {
    const std::string dir = ::testing::TempDir() + "/free-play-refusals";
    std::filesystem::remove_all(dir);
    WriteShots(dir + "/bad", 1, "game offline\nball place here");
    WriteShots(dir + "/six", 6, "ball place 0 0 100");
    WriteShots(dir + "/five", 5, "ball place 0 0 100");
    WriteShots(dir + "/misnamed", 1, "car boost 50");
    std::ofstream(dir + "/misnamed/kickoff.script") << "car boost 50\n";
    const std::string good = dir + "/good.script";
    std::ofstream(good) << "game offline\n";

    struct Case {
        const char* name;
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"a recording without free play", good + " --record-play " + dir + "/play.script", 2,
         "--record-play requires --free-play"},
        {"shots without free play", good + " --shots " + dir + "/five", 2, "--shots requires --free-play"},
        {"a plug-in without free play", "--plugin Orbwick", 2, "--plugin requires --free-play"},
        {"a plug-in beside a script", good + " --free-play --plugin Orbwick", 2, "SCRIPT excludes --plugin"},
        {"a plug-in no script line can name", "--free-play --plugin 'a\"b.so'", 2, "holds a double quote"},
        {"free play and pictures", "--free-play --render " + dir + "/pictures", 2, "excludes"},
        {"a window option alone", good + " --window-frames 3", 2, "--window-frames requires --window (or --free-play)"},
        {"a bad line in a shot", "--free-play --shots " + dir + "/bad", 1,
         dir + "/bad/01-shot.script:2: usage: ball place X Y Z"},
        {"a bad shot after a script", good + " --free-play --shots " + dir + "/bad", 1, "01-shot.script:2: "},
        {"ten shots", "--free-play --shots " + dir + "/six", 1,
         "10 shots (4 built in, in '" SCENARIO_DIR "/shots', 6 from '" + dir + "/six'): the keys 1 to 9 take at most 9"},
        {"a misnamed shot", "--free-play --shots " + dir + "/misnamed", 2,
         "'" + dir + "/misnamed/kickoff.script' is not named as a shot is: NN-name.script"},
        {"no shots folder", "--free-play --shots " + dir + "/none", 2, "'" + dir + "/none' is no folder"},
        {"the recording is a shot", "--free-play --shots " + dir + "/five --record-play " + dir + "/five/01-shot.script",
         2, "which the run must not overwrite"},
        {"the recording is the script", good + " --free-play --record-play " + good, 2,
         "which the run must not overwrite"},
        {"the recording is the draw log", "--free-play --log " + dir + "/log.jsonl --record-play " + dir + "/log.jsonl",
         2, "it is the draw log"},
        {"a recording in no folder", "--free-play --record-play " + dir + "/no/play.script", 2,
         "cannot write the recorded play"},
        {"an empty recording", "--free-play --record-play ''", 2, "--record-play: an empty path names no file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FreePlayOutcome outcome = RunWithoutDisplay(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << outcome.errors;
        EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
    }
    // Refused at start, the script survives; nine shots in all are taken (the window then
    // fails to open without a display, which is its own refusal).
    EXPECT_EQ(e2e::ReadFileText(good), "game offline\n");
    const FreePlayOutcome nine = RunWithoutDisplay("--free-play --shots " + dir + "/five");
    EXPECT_EQ(nine.errors.find("--shots"), std::string::npos) << nine.errors;
}

const testbed::Actor& LocalCar(testbed::Session& session) {
    const testbed::Actor* car = session.host().world().FindCar(testbed::World::kLocalCarName);
    EXPECT_NE(car, nullptr);
    static const testbed::Actor none;
    return car ? *car : none;
}
const testbed::Actor& Ball(testbed::Session& session) {
    const testbed::Actor* ball = session.host().world().Find(session.host().world().ball(), testbed::ActorKind::Ball);
    EXPECT_NE(ball, nullptr);
    static const testbed::Actor none;
    return ball ? *ball : none;
}

void ExpectNear(const Vector& a, const Vector& b, const char* what) {
    EXPECT_NEAR(a.X, b.X, 0.01f) << what;
    EXPECT_NEAR(a.Y, b.Y, 0.01f) << what;
    EXPECT_NEAR(a.Z, b.Z, 0.01f) << what;
}

// The set-up's world: the plug-in loaded, an offline game, the ball on the centre spot, the
// local car on its kick-off spot facing +Y with a third of its boost; and it plays on.
TEST(FreePlay, TheSetUpPutsTheCarAtKickOffAndTheBallOnTheCentreSpot) {
    testbed::ui::SessionWithPage assembled(testworld::Options());
    const std::string setUp = testbed::FreePlaySetUp(assembled, {});
    EXPECT_TRUE(setUp.starts_with("plugin load Orbwick\ngame offline\nphysics arena box\n")) << setUp;
    ASSERT_TRUE(testworld::RunScript(assembled.language(), assembled.session(), setUp));
    testbed::Session& session = assembled.session();
    EXPECT_EQ(session.host().world().state(), testbed::GameState::OfflineGame);
    ASSERT_EQ(session.loader().plugins().size(), 1u);
    ExpectNear(Ball(session).location, {0, 0, 92.75f}, "ball");
    ExpectNear(LocalCar(session).location, {0, -4608, 17.032f}, "car");
    EXPECT_FLOAT_EQ(LocalCar(session).rotation.yaw, 90.0f);
    EXPECT_FLOAT_EQ(LocalCar(session).boost, 33.3f);
    ASSERT_TRUE(testworld::RunScript(assembled.language(), session, "frames 60\n"));
    // At rest on its wheels, the car stays on its spot; physics is on, so the world ticked.
    EXPECT_NEAR(LocalCar(session).location.Y, -4608.0f, 5.0f);
    EXPECT_TRUE(LocalCar(session).wheelsOnGround);

    // Each --plugin is a line of its own, in order, a path with a blank in quotes.
    EXPECT_TRUE(testbed::FreePlaySetUp(assembled, {"A", "my plugins/libB.so"})
                    .starts_with("plugin load A\nplugin load \"my plugins/libB.so\"\ngame offline\n"));
}

// Each built-in shot, after the set-up, runs clean and puts the world where its name says,
// then plays on for a second without a refusal.
TEST(FreePlay, EachBuiltInShotRunsCleanAfterTheSetUp) {
    // One testbed host at a time: the shots are read in a session of their own, gone before the next.
    const auto shots = [] {
        testbed::ui::SessionWithPage reader(testworld::Options());
        return testbed::ReadShots(reader, testbed::BuiltInShotsFolder("/nowhere"), "");
    }();
    ASSERT_TRUE(shots) << shots.refusal().Message();

    using Check = std::function<void(const testbed::Actor& car, const testbed::Actor& ball)>;
    struct Case {
        const char* name;
        Check check;
    };
    const Case cases[] = {
        {"kickoff",
         [](const testbed::Actor& car, const testbed::Actor& ball) {
             ExpectNear(ball.location, {0, 0, 92.75f}, "ball on the centre spot");
             ExpectNear(car.location, {0, -4608, 17.032f}, "car on its kick-off spot");
             EXPECT_FLOAT_EQ(car.rotation.yaw, 90.0f);
         }},
        {"ball-drop",
         [](const testbed::Actor& car, const testbed::Actor& ball) {
             ExpectNear(ball.location, {car.location.X, car.location.Y, car.location.Z + 1000}, "ball 1000 above the car");
             EXPECT_NEAR(car.location.Z, 17.032f, 0.01f) << "the car on the floor";
         }},
        {"rolling-ball",
         [](const testbed::Actor& car, const testbed::Actor& ball) {
             EXPECT_NEAR(ball.location.Z, testbed::World::kBallRadius, 0.01f) << "on the ground";
             // Rolling from the car's side towards the line it faces (+Y), ahead of it.
             EXPECT_GT(std::abs(ball.location.X - car.location.X), 1000.0f);
             EXPECT_LT((ball.location.X - car.location.X) * ball.velocity.X, 0.0f) << "rolling towards the car";
             EXPECT_GT(ball.location.Y, car.location.Y);
         }},
        {"wall-ball",
         [](const testbed::Actor& car, const testbed::Actor& ball) {
             ExpectNear(ball.location, {4096 - 200, ball.location.Y, 1200}, "ball high by the side wall");
             EXPECT_NEAR(car.location.Z, 17.032f, 0.01f) << "the car on the floor";
             EXPECT_LT(car.location.X, ball.location.X);
             EXPECT_FLOAT_EQ(car.rotation.yaw, 0.0f) << "facing the wall (+X)";
         }},
    };
    ASSERT_EQ(shots->size(), std::size(cases));
    for (size_t i = 0; i < shots->size(); ++i) {
        const testbed::PlayShot& shot = (*shots)[i];
        SCOPED_TRACE(shot.name);
        EXPECT_EQ(shot.name, cases[i].name) << "the shot on key " << i + 1;
        testbed::ui::SessionWithPage assembled(testworld::Options());
        ASSERT_TRUE(testworld::RunScript(assembled.language(), assembled.session(),
                                         testbed::FreePlaySetUp(assembled, {}) + "frames 30\n" + shot.scriptText));
        const testbed::Actor& car = LocalCar(assembled.session());
        cases[i].check(car, Ball(assembled.session()));
        EXPECT_FLOAT_EQ(car.boost, 100.0f);
        EXPECT_TRUE(testworld::RunScript(assembled.language(), assembled.session(), "frames 120\n"));
    }
}

}  // namespace
