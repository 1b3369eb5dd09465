// Plug-in libraries kept where authors keep them: in a folder of their own, with nothing in
// their RUNPATH that leads to the testbed. The probe must map them as the host's process
// will, so that a library whose initialiser faults or hangs is caught in the helper, and one
// whose dependency cannot be found is refused with the system loader's words.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ProgramRun.h"

namespace e2e {
namespace {

std::string Stray(const std::string& variant) {
    return std::string(STRAY_DIR) + "/" + variant + "/libstray_" + variant + ".so";
}

struct StrayCase {
    const char* variant;
    const char* probeFails;  // the probe's reason, or null where it passes
};

const StrayCase kCases[] = {
    {"good", nullptr},
    {"init_faults", "loading it in the helper process: crashed with signal SIGSEGV"},
    {"init_hangs", "loading it in the helper process: no answer in"},  // the timeout's seconds follow
    // Closed pipes are no answer: the helper is waited for under the same watchdog.
    {"init_closes_output", "loading it in the helper process: no answer in"},
    {"missing_dependency",
     "the system loader cannot map it: libstray_dependency.so: cannot open shared object file"},
};

bool Hangs(const StrayCase& c) {
    const std::string variant = c.variant;
    return variant == "init_hangs" || variant == "init_closes_output";
}

TEST(StrayPlugins, TheProbeMapsThemAsTheHostWould) {
    for (const StrayCase& c : kCases) {
        SCOPED_TRACE(c.variant);
        // The library that hangs is given up after a second, not the default five.
        const bool hangs = Hangs(c);
        const ProgramRun checked = RunTestbedProgram("--check " + Stray(c.variant) + (hangs ? " --timeout 1" : ""));
        if (!c.probeFails) {
            EXPECT_NE(checked.output.find("[pass] probe"), std::string::npos) << checked.output;
            EXPECT_NE(checked.output.find("[pass] open"), std::string::npos) << checked.output;
            continue;
        }
        EXPECT_EQ(checked.status, 1) << checked.output;
        EXPECT_NE(checked.output.find("[FAIL] probe"), std::string::npos) << checked.output;
        EXPECT_NE(checked.output.find(std::string(c.probeFails) + (hangs ? " 1 s" : "")), std::string::npos)
            << checked.output;
        EXPECT_EQ(checked.output.find("] open"), std::string::npos) << "never mapped by the host\n" << checked.output;
    }
}

// In a script, a library the probe refuses is a refused line; the testbed itself goes on to
// exit with the refusal, never with the library's signal or its hang.
TEST(StrayPlugins, AScriptLoadsTheGoodOneAndRefusesTheOthers) {
    const std::string dir = ::testing::TempDir();
    for (const StrayCase& c : kCases) {
        SCOPED_TRACE(c.variant);
        const std::string script = dir + "/stray-" + c.variant + ".script";
        std::FILE* file = std::fopen(script.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "plugin load %s\nframes 1\n", Stray(c.variant).c_str());
        std::fclose(file);
        // The script's probe takes the same --timeout as --check: the hang is given up after a second.
        const ProgramRun run = RunTestbedProgram(script + (Hangs(c) ? " --timeout 1" : ""));
        if (!c.probeFails) {
            EXPECT_EQ(run.status, 0) << run.output;
        } else {
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find(script + ":1:"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find(std::string(c.probeFails) + (Hangs(c) ? " 1 s" : "")), std::string::npos)
                << run.output;
        }
    }
}

}  // namespace
}  // namespace e2e
