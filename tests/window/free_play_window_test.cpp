// Free play started from the command line, under a virtual X display of its own: the window
// opens on the program's own set-up (or after a script) and closes cleanly; a --plugin that
// is not there is refused as a script's `plugin load` is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VirtualDisplay.h"

namespace {

struct WindowOutcome {
    int status;
    std::string errors;
};

// One virtual display for the whole test program: each X server costs a start of its own.
window_test::VirtualDisplay& SharedDisplay() {
    static window_test::VirtualDisplay display("1280x720x24", ::testing::TempDir() + "/free-play-xvfb.txt");
    return display;
}

WindowOutcome RunOnDisplay(const std::string& dir, const std::string& arguments) {
    window_test::VirtualDisplay& display = SharedDisplay();
    if (display.name().empty()) {
        ADD_FAILURE() << display.error();
        return {-1, ""};
    }
    const std::string command = "DISPLAY=" + display.name() + " " + std::string(TESTBED_PROGRAM) + " " + arguments +
                                " >/dev/null 2>" + dir + "/stderr.txt";
    const int status = std::system(command.c_str());
    std::ifstream in(dir + "/stderr.txt");
    std::stringstream errors;
    errors << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors.str()};
}

TEST(FreePlayWindow, StartsOnItsSetUpOrAfterAScriptAndRefusesAMissingPlugin) {
    if (!window_test::VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    const std::string dir = ::testing::TempDir() + "/free-play-window";
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    const std::string script = dir + "/start.script";
    std::ofstream(script) << "plugin load Orbwick\ngame offline\nball place 0 0 300\nframes 2\n";
    const std::string log = dir + "/log.jsonl";

    struct Case {
        const char* name;
        std::string arguments;
        int status;
        std::string message;  // on standard error; "": the testbed says nothing there
    };
    const Case cases[] = {
        {"its own set-up", "--free-play --window-frames 3 --log " + log, 0, ""},
        {"after a script", script + " --free-play --window-frames 3", 0, ""},
        {"a plug-in by a name not found", "--free-play --plugin NoSuchPlugin --window-frames 3", 1,
         "free play:1: cannot load '" ORBWICK_PLUGIN_DIR "/libNoSuchPlugin.so'"},
        {"a plug-in by a path not there", "--free-play --plugin " + dir + "/libGone.so --window-frames 3", 1,
         "free play:1: cannot load '" + dir + "/libGone.so'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowOutcome outcome = RunOnDisplay(dir, c.arguments);
        EXPECT_EQ(outcome.status, c.status) << outcome.errors;
        if (c.message.empty()) {
            EXPECT_EQ(outcome.errors.find("testbed:"), std::string::npos) << outcome.errors;
        } else {
            EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
        }
    }
    // The set-up's plug-in was loaded and drew in the window's frames.
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"loaded\":{\"name\":\"Orbwick\""), std::string::npos);
    EXPECT_NE(text.str().find("\"call\":\"DrawLine\""), std::string::npos);
}

std::string PlayFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A player drives by keys (throttle held, a jump, a dodge to the right, boost, a shot) in the
// window; the play it wrote replays headless into the same draw log, record for record.
TEST(FreePlayWindow, AKeyedPlayIsWrittenAsAScriptThatReplaysTheSameDrawLog) {
    if (!window_test::VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    const std::string dir = ::testing::TempDir() + "/free-play-record";
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    const std::string play = dir + "/play.script";
    const WindowOutcome window = RunOnDisplay(
        dir, "--free-play --window-frames 60 --window-keys 2-55:w,8-14:space,20-45:lshift,26:space,26-30:d,40:2 "
             "--record-play " + play + " --log " + dir + "/window.jsonl");
    ASSERT_EQ(window.status, 0) << window.errors;
    const std::string script = PlayFile(play);
    EXPECT_NE(script.find("controls throttle 1 pitch -1\n"), std::string::npos) << script;
    EXPECT_NE(script.find(" jump"), std::string::npos) << script;
    EXPECT_NE(script.find(" boost"), std::string::npos) << script;
    EXPECT_NE(script.find("camera chase"), std::string::npos) << script;
    EXPECT_NE(script.find("frames "), std::string::npos) << script;
    const std::string replay =
        std::string(TESTBED_PROGRAM) + " " + play + " --log " + dir + "/replay.jsonl 2>" + dir + "/replay-errors.txt";
    ASSERT_EQ(std::system(replay.c_str()), 0) << PlayFile(dir + "/replay-errors.txt");
    const std::string windowLog = PlayFile(dir + "/window.jsonl");
    EXPECT_GT(windowLog.size(), 1000u);
    EXPECT_NE(windowLog.find("\"frame\":60,"), std::string::npos) << "sixty frames played";
    EXPECT_EQ(PlayFile(dir + "/replay.jsonl"), windowLog);
}

// The window's own keys still work in free play: P pauses (Space is the car's), Right steps one
// frame, F2 opens and closes the settings page, R starts the play again from its set-up.
TEST(FreePlayWindow, PauseStepSettingsAndRestartStillWork) {
    if (!window_test::VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    const std::string dir = ::testing::TempDir() + "/free-play-keys";
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    const std::string play = dir + "/play.script";
    const WindowOutcome window = RunOnDisplay(
        dir, "--free-play --window-frames 40 --window-keys 3:p,6:right,8:p,10:f2,14:f2,16-18:space,20:r,22-40:w "
             "--record-play " + play + " --log " + dir + "/window.jsonl");
    ASSERT_EQ(window.status, 0) << window.errors;
    const std::string log = PlayFile(dir + "/window.jsonl");
    EXPECT_NE(log.find("\"page\":{\"open\""), std::string::npos) << "F2 opened the page";
    EXPECT_NE(log.find("\"page\":{\"closed\":true}"), std::string::npos) << "and closed it";
    const std::string script = PlayFile(play);
    EXPECT_EQ(script.find(" jump"), std::string::npos) << "the play is the one after the restart:\n" << script;
    EXPECT_NE(script.find("controls throttle 1 pitch -1"), std::string::npos) << script;
    EXPECT_EQ(script.rfind("plugin load Orbwick", 0), 0u) << "from its set-up";
}

// Canvas records of a log, in order: what the plug-ins drew.
std::vector<std::string> CanvasRecords(const std::string& log) {
    std::vector<std::string> records;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"call\":\"") != std::string::npos) records.push_back(line);
    return records;
}

// With the settings page opened and closed during the play, the replay draws what the window
// drew: every canvas record agrees (the page's own records are the window's alone).
TEST(FreePlayWindow, APlayWithTheSettingsPageReplaysEveryCanvasRecord) {
    if (!window_test::VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    const std::string dir = ::testing::TempDir() + "/free-play-page";
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    const std::string play = dir + "/play.script";
    const WindowOutcome window = RunOnDisplay(
        dir, "--free-play --window-frames 40 --window-keys 2-38:w,8:f2,20:f2,24-28:space --record-play " + play +
                 " --log " + dir + "/window.jsonl");
    ASSERT_EQ(window.status, 0) << window.errors;
    const std::string replay =
        std::string(TESTBED_PROGRAM) + " " + play + " --log " + dir + "/replay.jsonl 2>" + dir + "/replay-errors.txt";
    ASSERT_EQ(std::system(replay.c_str()), 0) << PlayFile(dir + "/replay-errors.txt");
    const std::string windowLog = PlayFile(dir + "/window.jsonl");
    ASSERT_NE(windowLog.find("\"page\":{\"open\""), std::string::npos) << "the page was open";
    const std::vector<std::string> drawn = CanvasRecords(windowLog);
    EXPECT_GT(drawn.size(), 100u);
    EXPECT_EQ(CanvasRecords(PlayFile(dir + "/replay.jsonl")), drawn);
}

}  // namespace

