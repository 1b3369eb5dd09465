// The testbed program as a user runs it: the same script gives the same draw log twice,
// and a bad script is refused with a non-zero exit.
#include <gtest/gtest.h>

#include <cstdlib>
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

TEST(TestbedProgram, BadScriptExitsNonZero) {
    const std::string script = ::testing::TempDir() + "/bad.script";
    std::ofstream(script) << "game offline\nball place here\n";
    EXPECT_EQ(RunTestbed(script), 1);
    EXPECT_EQ(RunTestbed(script + "-missing"), 2);
}

}  // namespace
