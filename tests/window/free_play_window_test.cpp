// Free play started from the command line, under a virtual X display of its own: the window
// opens on the program's own set-up (or after a script) and closes cleanly; a --plugin that
// is not there is refused as a script's `plugin load` is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "VirtualDisplay.h"

namespace {

struct WindowOutcome {
    int status;
    std::string errors;
};

WindowOutcome RunOnDisplay(const std::string& dir, const std::string& arguments) {
    window_test::VirtualDisplay display("1280x720x24", dir + "/xvfb.txt");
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

}  // namespace
