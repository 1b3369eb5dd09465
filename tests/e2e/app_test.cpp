// The testbed program as a user runs it: the same script gives the same draw log twice,
// and a bad script is refused with a non-zero exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int RunTestbed(const std::string& arguments) {
    const std::string command = std::string(TESTBED_PROGRAM) + " " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TestbedProgram, SameScriptGivesTheSameLogByteForByte) {
    const std::string dir = ::testing::TempDir();
    ASSERT_EQ(RunTestbed(std::string(SCENARIO_DIR) + "/example.script --calls --log " + dir + "/a.jsonl"), 0);
    ASSERT_EQ(RunTestbed(std::string(SCENARIO_DIR) + "/example.script --calls --log " + dir + "/b.jsonl"), 0);
    const std::string a = Slurp(dir + "/a.jsonl");
    EXPECT_GT(a.size(), 10000u);
    EXPECT_EQ(a, Slurp(dir + "/b.jsonl"));
    EXPECT_NE(a.find("\"call\":\"DrawLine\""), std::string::npos);
}

// Runs the program and keeps what it printed on standard error.
struct Outcome {
    int status;
    std::string errors;
};

Outcome RunTestbedKeepingErrors(const std::string& arguments) {
    const std::string errors = ::testing::TempDir() + "/testbed-errors.txt";
    const std::string command = std::string(TESTBED_PROGRAM) + " " + arguments + " >/dev/null 2>" + errors;
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(errors)};
}

// Scripts and command lines a careless user gives: each ends with its exit status and a
// message that names the file and line, or the option, and why; nothing runs after a refusal.
TEST(TestbedProgram, RefusesBadScriptsAndClashingOutputsWithTheirReason) {
    const std::string dir = ::testing::TempDir() + "/refusals";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/pictures/frames");
    const std::string bad = dir + "/bad.script", good = dir + "/good.script";
    std::ofstream(bad) << "game offline\nball place here\n";
    std::ofstream(good) << "game offline\nframes 1\n";
    const std::string goodText = Slurp(good);
    // The same script under a second name (a hard link): still the script itself.
    std::filesystem::create_hard_link(good, dir + "/linked.script");
    // A script whose name is one a run with --render writes.
    std::filesystem::copy_file(good, dir + "/pictures/contact-sheet.png");

    struct Case {
        const char* name;
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"a bad line", bad, 1, bad + ":2: "},
        {"a bad line's reason", bad, 1, "usage: ball place X Y Z"},
        {"a missing script", bad + "-missing", 2, "cannot read script"},
        {"a directory as the script", dir, 2, "is a directory"},
        {"the log is the script", good + " --log " + good, 2, "is the script itself"},
        {"the log is the script by another name", good + " --log " + dir + "/linked.script", 2, "is the script itself"},
        {"the log is the script by a longer path", good + " --log " + dir + "/pictures/../good.script", 2,
         "is the script itself"},
        {"the log is a picture of the run", good + " --render " + dir + "/pictures --log " + dir + "/pictures/contact-sheet.png",
         2, "one of the pictures"},
        {"the log is a frame of the run", good + " --render " + dir + "/pictures --log " + dir + "/pictures/frames/frame-00001.png",
         2, "one of the pictures"},
        {"the script is a picture of the run", dir + "/pictures/contact-sheet.png --render " + dir + "/pictures", 2,
         "the run would overwrite it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunTestbedKeepingErrors(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << outcome.errors;
        EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
    }
    EXPECT_EQ(Slurp(good), goodText) << "a refused run must leave the script as it was";
    EXPECT_EQ(Slurp(dir + "/pictures/contact-sheet.png"), goodText);
}

}  // namespace
