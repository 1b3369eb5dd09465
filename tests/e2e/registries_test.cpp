// What a plug-in registers while the host runs its drawables or fires an event takes part from
// the next frame or the next event: the list the host is walking never changes under the call
// that is running (no use after free as it grows), and a hook that hooks its own event cannot
// make one event run for ever.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "FixturePlugins.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

// MISBEHAVING_PLUGIN for the programs this test starts.
struct Grow {
    explicit Grow(const std::string& how) { setenv("MISBEHAVING_PLUGIN", how.c_str(), 1); }
    ~Grow() { unsetenv("MISBEHAVING_PLUGIN"); }
};

// Each growing entry registers one more like itself each time it runs. Three rounds (frames or
// hits) call 1, then 2, then 4 of them: 7 calls. Had the new ones run in the round that made
// them, the first round alone would have called all 33.
TEST(Registries, WhatAPluginRegistersWhileTheHostRunsItTakesPartFromTheNextRound) {
    const std::string dir = ::testing::TempDir();
    const std::string script = dir + "/growing.script";
    std::ofstream(script) << "plugin load " << kMisbehaving << "\n"
                          << "game offline\n"
                          << "ball place 0 0 300\n"
                          << "car place 0 -400 17\n"
                          << "misbehaving_calls 0\n"
                          << "hit 0 0 -90 from-ball\n"
                          << "hit 0 0 -90 from-ball\n"
                          << "hit 0 0 -90 from-ball\n"
                          << "misbehaving_calls\n"
                          << "frames 3\n"
                          << "misbehaving_calls\n";
    const struct {
        const char* how;
        const char* afterHits;
        const char* afterFrames;
    } cases[] = {
        // The hooks grow; the drawable is the plain one.
        {"grows:hook", "misbehaving_calls = 7", "misbehaving_calls = 7"},
        // The drawables grow; no frame ran before the hits.
        {"grows:frame", "misbehaving_calls = 0", "misbehaving_calls = 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const Grow growing(c.how);
        const ProgramRun run = RunTestbedProgram(script + " --echo");
        EXPECT_EQ(run.status, 0) << run.output;
        const size_t hits = run.output.find(std::string("console: ") + c.afterHits + "\n");
        ASSERT_NE(hits, std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string("console: ") + c.afterFrames + "\n", hits + 1), std::string::npos)
            << run.output;
        // The validator runs the same host: the plug-in passes, it is not blamed for the host's list.
        const ProgramRun check = RunTestbedProgram("--check " + kMisbehaving);
        EXPECT_EQ(check.status, 0) << check.output;
    }
}

}  // namespace
}  // namespace e2e
