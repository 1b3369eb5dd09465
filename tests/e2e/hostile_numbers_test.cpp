// Numbers at the edges of their ranges, as a careless or hostile script gives them: time near
// the end of the 64-bit clock, frames that would run the ticked world without end, positions
// and speeds that would overflow the world's floats. Each is refused with its line and a
// reason, exit status 1, before anything of the line runs; every trace the testbed writes on
// the way plays back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ProgramRun.h"
#include "FileText.h"

namespace e2e {
namespace {

ProgramRun RunNamedScript(const std::string& name, const std::string& text, const std::string& options = "") {
    const std::string path = ::testing::TempDir() + "/" + name + ".script";
    std::ofstream(path) << text;
    return RunTestbedProgram(path + " " + options);
}

const char* const kGame = "game offline\nball place 0 0 300\ncar place 0 -400 17\n";

TEST(HostileNumbers, TimeAndTheWorldStayInRange) {
    const std::string tooFar = ::testing::TempDir() + "/too-far.jsonl";
    std::ofstream(tooFar) << R"({"time_ns":9223372036854775000,"ball":null,"cars":[],"hits":[]})" "\n";
    const std::string outside = ::testing::TempDir() + "/outside.jsonl";
    std::ofstream(outside) << R"({"time_ns":100,"ball":{"location":[3e38,0,0],"velocity":[0,0,0]},"cars":[],"hits":[]})"
                              "\n";
    const struct {
        const char* label;
        std::string script;
        int line;             // the refused line
        const char* reason;   // what standard error says of it
    } cases[] = {
        // Time.
        {"a physics tick past the clock's end", std::string(kGame) + "clock start 9223372036854775000ns\nphysics on\n"
                                                                     "frames 1 1ns\nframes 1\n",
         7, "past the largest reading it holds (9223372036854775807ns)"},
        {"a trace whose times pass the clock's end", std::string(kGame) + "world play " + tooFar + "\n", 4,
         "the trace's last line (time_ns 9223372036854775000) would fall past the clock's largest reading"},
        {"the clock set far ahead of the ticks", std::string(kGame) + "physics on\nclock start 9e18ns\nframes 1\n", 6,
         "this frame would run 1079998518520 physics ticks, more than an hour of play (432000)"},
        {"a long wait with physics on", std::string(kGame) + "physics on\nwait 1e8s\nframes 1 ticks\n", 6,
         "this frame would run 12000000001 physics ticks"},
        {"frames each longer than an hour", std::string(kGame) + "physics on\nframes 2 3601s\n", 5,
         "this frame would run 432120 physics ticks"},
        // The world.
        {"a ball far outside the world", "game offline\nball place 3e38 0 0\n", 2,
         "the position 3e+38 0 0 lies outside the world (each coordinate within ±1e+06)"},
        {"a ball faster than anything", std::string(kGame) + "ball velocity 3e38 0 0\n", 4,
         "the velocity 3e+38 0 0 is faster than the world allows (1e+05 u/s)"},
        {"a car far outside the world", "game offline\ncar place 0 0 2e6\n", 2, "lies outside the world"},
        {"a car faster than anything", std::string(kGame) + "car velocity 0 1e6 0\n", 4,
         "faster than the world allows"},
        {"a hit outside the world", std::string(kGame) + "hit 0 0 5e6\n", 4, "the position 0 0 5e+06 lies outside"},
        {"path keys far outside the world", std::string(kGame) + "physics on\npath begin\nkey 0 3e38 0 17\n"
                                                                 "key 1 0 0 17\npath end\n",
         6, "the position 3e+38 0 17 lies outside the world"},
        {"path keys a moment apart", std::string(kGame) + "physics on\npath begin\nkey 0 0 0 17\n"
                                                          "key 0.000001 500 0 17\npath end\n",
         7, "a speed of 5e+08 u/s is faster than the world allows (1e+05 u/s)"},
        {"a trace line outside the world", std::string(kGame) + "world play " + outside + "\n", 4,
         ":1: ball: the position 3e+38 0 0 lies outside the world"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string log = ::testing::TempDir() + "/hostile-numbers.jsonl";
        const ProgramRun run = RunNamedScript("hostile-numbers", c.script, "--log " + log);
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string said = ":" + std::to_string(c.line) + ": ";
        const size_t at = run.output.find(said);
        ASSERT_NE(at, std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.reason, at), std::string::npos) << c.reason << "\n" << run.output;
        const std::string written = ReadFileText(log);
        EXPECT_TRUE(written.empty() || written.back() == '\n') << "the log ends with a whole record";
        EXPECT_EQ(written.find("NaN"), std::string::npos) << "no NaN reached the world";
    }
}

// Every trace the testbed writes plays back: physics started again while recording ends the
// trace there (times count from the start of physics and never go back), and a car that flies
// off the end of the world stops at its edge, inside the bounds a trace must keep.
TEST(HostileNumbers, EveryTraceWrittenPlaysBack) {
    const std::string trace = ::testing::TempDir() + "/written.jsonl";
    const struct {
        const char* label;
        std::string recording;
        const char* console;  // said on the console while recording ("" for nothing)
    } cases[] = {
        {"physics started twice", std::string(kGame) + "physics on\nworld record " + trace +
                                      "\nframes 3\nphysics on\nframes 3\nworld record off\n",
         "physics started again, so the trace"},
        {"a car flying off the world's edge", std::string(kGame) + "car place 999000 0 17\nphysics on\n"
                                                                   "path begin\nkey 0 999000 0 17\n"
                                                                   "key 0.5 999990 0 17\npath end\nworld record " +
                                                                   trace + "\nframes 60\nworld record off\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::remove(trace.c_str());
        const ProgramRun recorded = RunNamedScript("recording", c.recording, "--echo");
        ASSERT_EQ(recorded.status, 0) << recorded.output;
        EXPECT_NE(recorded.output.find(c.console), std::string::npos) << recorded.output;
        ASSERT_FALSE(ReadFileText(trace).empty());
        const ProgramRun played = RunNamedScript("playing", "game offline\nworld play " + trace + "\nframes 70\n");
        EXPECT_EQ(played.status, 0) << played.output;
    }
}

}  // namespace
}  // namespace e2e
