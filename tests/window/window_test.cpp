// The live window as a person uses it, run under a virtual X display of its own: what its
// picture shows, and that pausing, stepping and restarting leave the game frames exactly
// those of a headless run of the same script.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../e2e/ProgramRun.h"
#include "VirtualDisplay.h"

namespace {

const std::string kScript =
    "plugin load Orbwick\n"
    "game offline\n"
    "ball place 0 0 300\n"
    "car place 0 -400 17\n"
    "camera at -900 -250 420 look 0 0 250\n"
    "ring_color #FF00FF\n"
    "frames 10\n"
    "hit 0 0 -90 from-ball\n"
    "hit 0 60 70 from-ball\n"
    "frames 20\n";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LiveWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window_test::VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        dir_ = ::testing::TempDir() + "/live-window-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
        script_ = dir_ + "/ring.script";
        std::ofstream(script_) << kScript;
    }

    // The testbed on a 1280x720 virtual display of its own; returns the testbed's own exit
    // status (never a wrapper's), or -1 when it did not exit by itself.
    int RunWindow(const std::string& arguments) {
        window_test::VirtualDisplay display("1280x720x24", dir_ + "/xvfb.txt");
        if (display.name().empty()) {
            ADD_FAILURE() << display.error();
            return -1;
        }
        const std::string command = "DISPLAY=" + display.name() + " " + std::string(TESTBED_PROGRAM) +
                                    " --window " + script_ + " " + arguments + " 2>" + dir_ + "/stderr.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The same script without a window: its draw log.
    std::string HeadlessLog() {
        const std::string log = dir_ + "/headless.jsonl";
        const std::string command = std::string(TESTBED_PROGRAM) + " " + script_ + " --log " + log + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return Slurp(log);
    }
    std::string Stderr() { return Slurp(dir_ + "/stderr.txt"); }

    std::string dir_;
    std::string script_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int FrameOf(const std::string& record) {
    return std::atoi(record.c_str() + record.find("\"frame\":") + 8);
}

int LastFrameBegun(const std::string& log) {
    int last = 0;
    for (const std::string& line : Lines(log))
        if (line.find("\"begin\":\"frame\"") != std::string::npos) last = FrameOf(line);
    return last;
}

struct Segment {
    float x0, y0, x1, y1;
};

// The ring's lines (8 pixels wide) that the canvas recorded in one frame.
std::vector<Segment> RingSegments(const std::string& log, int frame) {
    std::vector<Segment> segments;
    for (const std::string& line : Lines(log)) {
        if (FrameOf(line) != frame || line.find("\"call\":\"DrawLine\"") == std::string::npos ||
            line.find("\"width\":8}") == std::string::npos)
            continue;
        Segment s{};
        const size_t from = line.find("\"from\":[");
        const size_t to = line.find("\"to\":[");
        if (std::sscanf(line.c_str() + from, "\"from\":[%f,%f]", &s.x0, &s.y0) == 2 &&
            std::sscanf(line.c_str() + to, "\"to\":[%f,%f]", &s.x1, &s.y1) == 2)
            segments.push_back(s);
    }
    return segments;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* At(int x, int y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
    bool Magenta(int x, int y) const {
        const unsigned char* p = At(x, y);
        return p[0] > 200 && p[1] < 80 && p[2] > 200;
    }
};

Picture LoadPng(const std::string& path) {
    Picture picture;
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4),
                                                     stbi_image_free);
    if (pixels) picture.rgba.assign(pixels.get(), pixels.get() + size_t(picture.width) * picture.height * 4);
    return picture;
}

TEST_F(LiveWindow, ShowsTheRingWhereTheCanvasDrewItAndTheStatusPanelOverTheScene) {
    // Eight pictures: before the hits, so no cross lies over the ring.
    ASSERT_EQ(RunWindow("--window-frames 8 --window-screenshot " + dir_ + "/shot.png --log " + dir_ + "/log.jsonl"), 0)
        << Stderr();
    const Picture shot = LoadPng(dir_ + "/shot.png");
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 720);
    const std::string log = Slurp(dir_ + "/log.jsonl");
    ASSERT_EQ(LastFrameBegun(log), 8);  // one game frame per picture while running

    // Every segment of the ring the canvas recorded is magenta on screen, and nothing else is.
    const std::vector<Segment> ring = RingSegments(log, 8);
    ASSERT_EQ(ring.size(), 42u);
    int onScreen = 0;
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const Segment& s : ring) {
        onScreen += shot.Magenta(int((s.x0 + s.x1) / 2), int((s.y0 + s.y1) / 2));
        minX = std::min({minX, s.x0, s.x1});
        maxX = std::max({maxX, s.x0, s.x1});
        minY = std::min({minY, s.y0, s.y1});
        maxY = std::max({maxY, s.y0, s.y1});
    }
    EXPECT_GE(onScreen, 40) << "of 42 ring segments magenta at their middle";
    int inside = 0, outside = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (!shot.Magenta(x, y)) continue;
            const bool near = x >= minX - 6 && x <= maxX + 6 && y >= minY - 6 && y <= maxY + 6;
            (near ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 42 * 8);
    EXPECT_EQ(outside, 0);

    // The status panel at the top-right corner: a dark window with light text, where the
    // scene has sky (compare the same rows further left).
    long panelSum = 0, skyBlue = 0, count = 0;
    int textPixels = 0;
    for (int y = 45; y < 120; ++y) {
        for (int x = 1280 - 16 - 330; x < 1280 - 16 - 10; ++x) {
            const unsigned char* p = shot.At(x, y);
            panelSum += p[0] + p[1] + p[2];
            textPixels += p[0] > 180 && p[1] > 180 && p[2] > 180;
            skyBlue += shot.At(x - 500, y)[2];
            ++count;
        }
    }
    EXPECT_LT(panelSum / (3 * count), 60) << "mean of the panel's pixels";
    EXPECT_GT(skyBlue / count, 100) << "blue of the sky beside the panel";
    EXPECT_GT(textPixels, 100) << "light pixels of the panel's text";
}

TEST_F(LiveWindow, PauseHoldsTheGameAndStepRunsExactlyOneFrame) {
    // Pictures 1-5 show frames 1-5; paused, 6-8 show frame 5 again; a step shows frame 6
    // (picture 9); paused again 10-12; resumed, 13-15 show frames 7-9; Esc after picture 15.
    ASSERT_EQ(RunWindow("--window-keys 5:space,8:right,12:space,15:escape --log " + dir_ + "/log.jsonl"), 0)
        << Stderr();
    const std::string log = Slurp(dir_ + "/log.jsonl");
    EXPECT_EQ(LastFrameBegun(log), 9);
    // The frames the window ran, paused ones and their redraws included, are the headless
    // run's, byte for byte.
    const std::string headless = HeadlessLog();
    ASSERT_GT(headless.size(), log.size());
    EXPECT_TRUE(headless.compare(0, log.size(), log) == 0) << "the window's log is no prefix of the headless log";
}

// A picture asked for on quitting that cannot be written: said by name and reason, the window
// still closes, and the exit status is that of an output that cannot be written.
TEST_F(LiveWindow, ScreenshotThatCannotBeWrittenIsSaidAndFailsTheExitStatus) {
    EXPECT_EQ(RunWindow("--window-frames 3 --window-screenshot /dev/full"), 2) << Stderr();
    EXPECT_NE(Stderr().find("testbed: cannot write PNG '/dev/full': No space left on device\n"), std::string::npos)
        << Stderr();
}

// The window's draw log is opened as a headless run's is, once for all its runs. One that
// cannot be opened stops the program before the window opens; one whose writes fail stops the
// run at its line with the write's own reason, or, failing in the last frames, is said as the
// window quits. Each exits 2, an output that cannot be written, as in a headless run.
TEST_F(LiveWindow, DrawLogThatCannotBeWrittenIsSaidWithItsReason) {
    struct Case {
        const char* name;
        std::string log;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"a folder", dir_, 2, "testbed: cannot write the draw log '" + dir_ + "': Is a directory\n"},
        {"a full disk", "/dev/full", 2, script_ + ":7: cannot write: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunWindow("--window-frames 15 --log " + c.log), c.status) << Stderr();
        EXPECT_NE(Stderr().find(c.says), std::string::npos) << Stderr();
    }
    // Three frames, three pictures: the log's records are still held when the window quits.
    std::ofstream(script_) << "plugin load Orbwick\ngame offline\nball place 0 0 300\nframes 3\n";
    EXPECT_EQ(RunWindow("--window-frames 3 --log /dev/full"), 2) << Stderr();
    EXPECT_NE(Stderr().find("testbed: draw log /dev/full: cannot write: No space left on device\n"),
              std::string::npos)
        << Stderr();
}

// A failure that no line of the script takes: a plug-in's drawable that throws after the last
// line or only in a paused redraw, onUnload throwing as a restart unloads it (the restarted
// run is clean: a failure of an earlier run counts too), the clock run out after the last line
// (said once; the window still shows its picture, answers its keys and restarts). Each is said
// on standard error and fails the exit status, as in a headless run. (Quitting ends a run
// through the same end as a restart does.)
TEST_F(LiveWindow, AFailureOutsideTheScriptsLinesIsSaidAndFailsTheExitStatus) {
    const std::string thrown =
        "testbed: 'Thrower' a drawable threw std::runtime_error: config file missing\n";
    const std::string unloaded =
        "testbed: unloading 'Thrower': 'Thrower' onUnload threw std::runtime_error: config file missing\n";
    const std::string clock = "testbed: clock: this would take the clock past the largest reading it holds";
    const struct {
        const char* at;
        const char* after;  // the script's lines after the plug-in's
        const char* keys;
        std::vector<std::string> says;  // each said exactly once
    } cases[] = {
        {"drawable", "", "--window-frames 3", {thrown}},
        {"redraw", "", "--window-keys 2:space --window-frames 4", {thrown}},
        {"first-onUnload", "clock start 9223372036854775000ns\n", "--window-keys 2:r --window-frames 4",
         {unloaded, clock}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        std::ofstream(script_) << "plugin load " << FIXTURE_DIR << "/libthrowing_plugin.so\ngame offline\n"
                               << c.after;
        setenv("THROWING_PLUGIN_AT", c.at, 1);
        unsetenv("THROWING_PLUGIN_UNLOADED_BEFORE");
        EXPECT_EQ(RunWindow(c.keys), 1) << Stderr();
        unsetenv("THROWING_PLUGIN_AT");
        const std::string said = Stderr();
        for (const std::string& line : c.says) {
            const size_t at = said.find(line);
            ASSERT_NE(at, std::string::npos) << line << "\n" << said;
            EXPECT_EQ(said.find(line, at + 1), std::string::npos) << "said once: " << line << "\n" << said;
        }
    }
}

// SIGTERM (or SIGINT) closes the window as Esc does, paused too: the run stops between two
// pictures, says where, and exits 128 + the signal; the draw log ends with a whole record, and
// the picture asked for on quitting is saved as on any quit (here into a folder that does not
// exist, which no output makes: said, and the stop keeps its own status).
TEST_F(LiveWindow, AStopSignalClosesTheWindowAndSaysWhere) {
    window_test::VirtualDisplay display("1280x720x24", dir_ + "/xvfb.txt");
    ASSERT_FALSE(display.name().empty()) << display.error();
    const std::string log = dir_ + "/window.jsonl", shot = dir_ + "/no/such/shot.png";
    e2e::StartedProgram window("--window " + script_ + " --window-keys 3:space --window-screenshot " + shot +
                                   " --log " + log,
                               dir_ + "/window.txt", "DISPLAY=" + display.name());
    // Paused at the third picture: the log holds the second frame once the third has begun.
    ASSERT_TRUE(window.SignalWhen(SIGTERM, [&] { return Slurp(log).find("\"frame\":2,") != std::string::npos; }))
        << window.Wait().output;
    const e2e::ProgramRun run = window.Wait();
    EXPECT_EQ(run.status, 143) << run.output;
    EXPECT_NE(run.output.find(script_ + ":7: stopped by SIGTERM (Terminated) at frame 3, while this line ran\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("testbed: cannot write PNG '" + shot + "': No such file or directory\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/no"));
    const std::string written = Slurp(log);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), '\n') << "the log ends inside a record";
}

// A page command runs many frames of its own; the window steps through them like any others,
// paused and stepped inside the command, and the command ends as in a headless run.
TEST_F(LiveWindow, StepsInsideAPageCommandAsTheHeadlessRunDoes) {
    std::ofstream(script_) << "plugin load Orbwick\n"
                              "game offline\n"
                              "ball place 0 0 300\n"
                              "page open\n"
                              "page set Distance 30\n"
                              "page hover Distance\n"
                              "frames 20\n";
    // Paused at picture 4, inside `page set`; two steps; resumed; quit after the page lines.
    ASSERT_EQ(RunWindow("--window-keys 4:space,6:right,8:right,10:space,28:escape --log " + dir_ + "/log.jsonl"), 0)
        << Stderr();
    const std::string log = Slurp(dir_ + "/log.jsonl");
    EXPECT_NE(log.find("\"typed\":\"30\",\"into\":\"Distance\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"tooltip\":{\"widget\":\"Distance\""), std::string::npos) << log;
    const std::string headless = HeadlessLog();
    ASSERT_GT(headless.size(), log.size());
    EXPECT_TRUE(headless.compare(0, log.size(), log) == 0) << "the window's log is no prefix of the headless log";
}

TEST_F(LiveWindow, RestartRunsAFreshSessionFromTheTopOfTheScript) {
    ASSERT_EQ(RunWindow("--window-keys 20:r --window-frames 25 --log " + dir_ + "/log.jsonl"), 0) << Stderr();
    const std::string log = Slurp(dir_ + "/log.jsonl");
    const std::string loaded = "\"loaded\":{\"name\":\"Orbwick\"";
    const size_t first = log.find(loaded);
    ASSERT_NE(first, std::string::npos);
    const size_t second = log.find(loaded, first + 1);
    ASSERT_NE(second, std::string::npos) << "the plug-in was not loaded again";
    const size_t secondRun = log.rfind('\n', second) + 1;
    const std::string before = log.substr(0, secondRun), after = log.substr(secondRun);

    // Both runs are the headless run from its start: 20 frames, then a fresh clock, world and
    // plug-in for 5 more.
    const std::string headless = HeadlessLog();
    EXPECT_EQ(LastFrameBegun(before), 20);
    EXPECT_EQ(LastFrameBegun(after), 5);
    EXPECT_TRUE(headless.compare(0, before.size(), before) == 0) << "the first run differs from the headless run";
    EXPECT_TRUE(headless.compare(0, after.size(), after) == 0) << "the restarted run differs from the headless run";
}

}  // namespace
