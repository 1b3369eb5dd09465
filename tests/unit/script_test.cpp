// Script parsing: every bad line is found and named by number before anything runs.
#include <gtest/gtest.h>

#include "Testbed/script/Script.h"

namespace {

using testbed::Script;
using testbed::ScriptLanguage;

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
        "car flip sideways\n";     // 9
    ScriptLanguage language;
    std::vector<testbed::ScriptError> errors;
    EXPECT_FALSE(Script::Parse(text, language, &errors));
    std::vector<int> lines;
    for (const auto& e : errors) lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<int>{3, 5, 6, 7, 9}));
    EXPECT_EQ(errors[0].reason, "usage: ball place X Y Z, ball velocity VX VY VZ, ball remove");
    EXPECT_EQ(errors[3].reason.rfind("'three' is not a number", 0), 0u) << errors[3].reason;
}

TEST(ScriptParse, CommentsBlankLinesAndConsoleLinesAreAccepted) {
    ScriptLanguage language;
    std::vector<testbed::ScriptError> errors;
    auto script = Script::Parse("// note\n  # indented note\n\nring_size 30\nframes 2 1/30s\n", language, &errors);
    ASSERT_TRUE(script);
    ASSERT_EQ(script->steps().size(), 2u);
    EXPECT_EQ(script->steps()[0].line, 4);
    EXPECT_EQ(script->PlannedFrames(), 2);
}

TEST(ScriptParse, RefusedLineAtRunTimeStopsTheRunWithItsNumber) {
    ScriptLanguage language;
    auto script = Script::Parse("game offline\nno_such_variable 3\nframes 1\n", language, nullptr);
    ASSERT_TRUE(script);
    testbed::Session session(testbed::SessionOptions{});
    testbed::ScriptError error;
    EXPECT_FALSE(script->Run(session, &error));
    EXPECT_EQ(error.line, 2);
    EXPECT_EQ(error.reason, "unknown variable or command 'no_such_variable'");
    EXPECT_EQ(session.frame(), 0) << "nothing after the refused line runs";
}

}  // namespace
