// Scripts: every bad line is found and named by number before anything runs; a run is a
// cursor stepped frame by frame, and a line that would run the clock out is refused whole.
#include <gtest/gtest.h>

#include <memory>

#include "Testbed/script/Script.h"
#include "Testbed/script/ScriptRun.h"
#include "TestWorld.h"

namespace {

using testbed::Refusal;
using testbed::Script;
using testbed::ScriptLanguage;
using testbed::ScriptRun;
using testbed::Session;

TEST(ScriptParse, ListsEveryBadLineWithItsNumberAndReason) {
    const std::string text =
        "# a comment\n"
        "game offline\n"
        "ball place 1 2\n"         // 3: too few numbers
        "\n"
        "frames many\n"            // 5
        "camera fov 500\n"         // 6
        "hit 1 2 three\n"          // 7
        "ring_color #FF0000\n"     // console line: checked when it runs
        "car flip sideways\n"      // 9
        "ring_color \"#FF0000\n";  // 10: the quote is never closed
    ScriptLanguage language;
    auto parsed = Script::Parse(text, language);
    ASSERT_FALSE(parsed);
    const std::vector<Refusal>& bad = parsed.refusal().parts;
    std::vector<int> lines;
    for (const auto& e : bad) lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<int>{3, 5, 6, 7, 9, 10}));
    // Usage texts come from the command table, the one place they are written.
    EXPECT_EQ(bad[0].why, "usage: ball place X Y Z | ball velocity VX VY VZ | ball remove | ball spin WX WY WZ");
    EXPECT_EQ(bad[0].why, "usage: " + language.Find("ball")->usage);
    EXPECT_EQ(bad[3].why, "'three' is not a number; usage: " + language.Find("hit")->usage);
    EXPECT_EQ(bad[4].why, "usage: " + language.Find("car")->usage);
    EXPECT_EQ(bad[5].why, "a quote opened at column 12 is never closed");
    EXPECT_EQ(parsed.refusal().ExitStatus(), 1);
}

// A run that makes pictures tells the language how large its renderer makes them: a larger
// `camera size` is refused with its line when the script is parsed, before any frame.
TEST(ScriptParse, APictureLargerThanTheRendererMakesIsRefusedWithItsLine) {
    const std::string text = "game offline\ncamera size 1024 1024\nframes 1\ncamera size 16 1025\n";
    ScriptLanguage language;
    EXPECT_TRUE(Script::Parse(text, language)) << "without pictures, any size the command takes";
    language.SetLargestPicture(1024);
    auto parsed = Script::Parse(text, language);
    ASSERT_FALSE(parsed);
    ASSERT_EQ(parsed.refusal().parts.size(), 1u);
    EXPECT_EQ(parsed.refusal().parts[0].line, 4);
    EXPECT_EQ(parsed.refusal().parts[0].why,
              "camera size 16 1025 is larger than the renderer can make: at most 1024 pixels a side");
    EXPECT_EQ(parsed.refusal().ExitStatus(), 1);
}

TEST(ScriptParse, CommentsBlankLinesAndConsoleLinesAreAccepted) {
    ScriptLanguage language;
    auto script = Script::Parse("// note\n  # indented note\n\nring_size 30\nframes 2 1/30s\n", language);
    ASSERT_TRUE(script);
    ASSERT_EQ(script->steps().size(), 2u);
    EXPECT_EQ(script->steps()[0].line, 4);
    EXPECT_EQ(*script->PlannedFrames(), 2);
}

// The frame plan (for progress and the pictures' contact sheet) adds every line's frames in
// 64 bits: a few hundred of the largest `frames` lines already pass what an int holds.
TEST(ScriptParse, PlannedFramesAddUpLinesOfAnySize) {
    const struct {
        int lines;
        int64_t framesPerLine;
        const char* between;  // a line between the `frames` lines that runs no frames itself
    } cases[] = {
        {1, 0, ""},
        {3, 60, "wait 1s\n"},
        {215, 10'000'000, ""},          // 2.15e9: just past a 32-bit count
        {300, 10'000'000, "ring_size 30\n"},
        {1000, 10'000'000, "step 1ns\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " x frames " + std::to_string(c.framesPerLine));
        std::string text = "game offline\n";
        for (int i = 0; i < c.lines; ++i) text += "frames " + std::to_string(c.framesPerLine) + "\n" + c.between;
        ScriptLanguage language;
        auto script = Script::Parse(text, language);
        ASSERT_TRUE(script) << script.refusal().Message();
        const auto planned = script->PlannedFrames();
        ASSERT_TRUE(planned) << planned.refusal().Message();
        EXPECT_EQ(*planned, int64_t(c.lines) * c.framesPerLine);
    }
}

TEST(ScriptRun, RefusedLineAtRunTimeStopsTheRunWithItsNumber) {
    ScriptLanguage language;
    auto script = Script::Parse("game offline\nno_such_variable 3\nframes 1\n", language);
    ASSERT_TRUE(script);
    const std::unique_ptr<Session> world = testworld::NewSession();
    Session& session = *world;
    ScriptRun run(*script, session);
    EXPECT_EQ(run.RunToEnd(), ScriptRun::State::Refused);
    ASSERT_TRUE(run.refusal());
    EXPECT_EQ(run.refusal()->line, 2);
    EXPECT_EQ(run.refusal()->why, "unknown variable or command 'no_such_variable'");
    EXPECT_EQ(session.frame(), 0) << "nothing after the refused line runs";
}

TEST(ScriptRun, StepsStopInsideALineAndResumeWhereTheyStopped) {
    ScriptLanguage language;
    auto script = Script::Parse("game offline\nframes 3\nwait 1s\nframes 1\n", language);
    ASSERT_TRUE(script);
    const std::unique_ptr<Session> world = testworld::NewSession();
    Session& session = *world;
    ScriptRun run(*script, session);
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(run.StepFrame(), ScriptRun::State::AtFrame);
        EXPECT_EQ(session.frame(), frame);
        ASSERT_NE(run.current(), nullptr);
        EXPECT_EQ(run.current()->line, 2) << "stopped inside 'frames 3'";
    }
    const int64_t before = session.host().clock().Now();
    ASSERT_EQ(run.StepFrame(), ScriptRun::State::AtFrame);
    EXPECT_EQ(run.current()->line, 4);
    EXPECT_EQ(session.host().clock().Now() - before, 1'000'000'000 + testbed::kDefaultFrameStepNs);
    EXPECT_EQ(run.StepFrame(), ScriptRun::State::Finished);
    EXPECT_EQ(session.frame(), 4);
    EXPECT_EQ(run.current(), nullptr);
}

TEST(ScriptRun, AbandonedInsideALineRunsNoMoreFrames) {
    ScriptLanguage language;
    auto script = Script::Parse("frames 100\nframes 5\n", language);
    ASSERT_TRUE(script);
    const std::unique_ptr<Session> world = testworld::NewSession();
    Session& session = *world;
    {
        ScriptRun run(*script, session);
        ASSERT_EQ(run.StepFrame(), ScriptRun::State::AtFrame);
        ASSERT_EQ(run.StepFrame(), ScriptRun::State::AtFrame);
    }
    EXPECT_EQ(session.frame(), 2);
}

// Lines that would take the 64-bit clock past its range are refused whole, with their
// number; the clock can still be set back.
TEST(ScriptRun, ClockPastItsRangeIsRefused) {
    struct Case {
        const char* label;
        const char* script;
        int line;  // 0: the script runs
    };
    const Case cases[] = {
        {"two huge frames", "frames 2 9e18ns\n", 1},
        {"a huge step", "step 9e18ns\nframes 1\nframes 1\n", 3},
        {"waits that add up", "wait 4e18ns\nwait 4e18ns\nwait 4e18ns\n", 3},
        {"a wait after frames", "clock start 9223372036854775000ns\nframes 1 500ns\nwait 500ns\n", 3},
        {"clock start sets it back", "wait 9e18ns\nclock start 0s\nwait 9e18ns\nframes 2\n", 0},
    };
    ScriptLanguage language;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto script = Script::Parse(c.script, language);
        ASSERT_TRUE(script);
        const std::unique_ptr<Session> world = testworld::NewSession();
        Session& session = *world;
        ScriptRun run(*script, session);
        run.RunToEnd();
        if (c.line == 0) {
            EXPECT_EQ(run.state(), ScriptRun::State::Finished) << run.refusal()->why;
            continue;
        }
        ASSERT_EQ(run.state(), ScriptRun::State::Refused);
        EXPECT_EQ(run.refusal()->line, c.line);
        EXPECT_NE(run.refusal()->why.find("past the largest reading"), std::string::npos) << run.refusal()->why;
        EXPECT_GE(session.host().clock().Now(), 0) << "the clock never wraps";
    }
}

}  // namespace
