// A plug-in that ends the process with exit() in the middle of a script run, or as the run's
// end unloads it (no `plugin unload` line): the run still ends as a failed one. The draw log keeps every record the frames made, whole; standard
// error names the line that was running and the status the plug-in gave; the exit status is
// 1, so a run cut short by exit(0) never passes for one that ran to its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "FixturePlugins.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

// The fixture's entry point that ends the process with exit(0).
struct ExitAt {
    explicit ExitAt(const char* entryPoint) { setenv("MISBEHAVING_PLUGIN", (std::string("exit:") + entryPoint).c_str(), 1); }
    ~ExitAt() { unsetenv("MISBEHAVING_PLUGIN"); }
};

TEST(PluginExit, TheRunFailsAtTheLineAndTheLogEndsWithWholeRecords) {
    const std::string dir = ::testing::TempDir();
    const std::string script = dir + "/exiting.script";
    std::ofstream(script) << "plugin load " << kMisbehaving << "\n"  // 1
                          << "game offline\n"                    // 2
                          << "ball place 0 0 300\n"              // 3
                          << "car place 0 -400 17\n"             // 4
                          << "frames 3\n"                        // 5: the drawable, three frames
                          << "hit 0 0 -90 from-ball\n"           // 6
                          << "frames 1\n"                        // 7
                          << "page open Misbehaving\n"           // 8: the settings page
                          << "frames 1\n";                       // 9
    const struct {
        const char* at;
        int line;          // 0: after the last line, as the run's end unloads the plug-in
        int framesLogged;  // frames the log holds at least when the process ends
    } cases[] = {
        {"onLoad", 1, 0},
        {"frame", 5, 1},
        {"page", 8, 4},
        {"onUnload", 0, 6},
        {"static-destructor", 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const ExitAt exiting(c.at);
        const std::string log = dir + "/exiting-" + c.at + ".jsonl";
        const ProgramRun run = RunTestbedProgram(script + " --log " + log);
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string said =
            c.line ? script + ":" + std::to_string(c.line) +
                         ": the plug-in ended the process with status 0 while this line ran; the run stopped"
                   : script + ": the plug-in ended the process with status 0 while the plug-ins were unloaded at "
                              "the run's end; the run stopped";
        EXPECT_NE(run.output.find(said), std::string::npos) << said << "\n" << run.output;
        EXPECT_EQ(run.output.find("testbed: ran"), std::string::npos) << "no summary of a finished run";
        std::ifstream in(log, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_TRUE(text.str().empty() || text.str().back() == '\n') << "the log ends inside a record";
        int frames = 0;
        for (std::string record; std::getline(text, record);) {
            EXPECT_TRUE(record.size() >= 2 && record.front() == '{' && record.back() == '}') << record;
            if (record.find("\"begin\":\"frame\"") != std::string::npos) ++frames;
        }
        EXPECT_GE(frames, c.framesLogged) << "the frames before the exit are in the log";
    }
    // Without the exit the same script runs to its end.
    EXPECT_EQ(RunTestbedProgram(script).status, 0);
}

}  // namespace
}  // namespace e2e
