// A plug-in that lets an exception out of one of its entry points: the host catches it at its
// boundary, the run stops at the line that reached it with the plug-in, the entry point and
// the exception named, exits 1 (never 134, std::terminate's abort), and the draw log ends
// with whole records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ProgramRun.h"

namespace e2e {
namespace {

const std::string kThrower = std::string(FIXTURE_DIR) + "/libthrowing_plugin.so";

// THROWING_PLUGIN_AT (and what is thrown, THROWING_PLUGIN_THROWS) for the programs this test starts.
struct ThrowAt {
    explicit ThrowAt(const char* entryPoint, const char* throws = nullptr) {
        setenv("THROWING_PLUGIN_AT", entryPoint, 1);
        if (throws) setenv("THROWING_PLUGIN_THROWS", throws, 1);
    }
    ~ThrowAt() {
        unsetenv("THROWING_PLUGIN_AT");
        unsetenv("THROWING_PLUGIN_THROWS");
    }
};

// The whole line of the output that starts with `start`, or empty.
std::string LineStarting(const std::string& output, const std::string& start) {
    const size_t at = output.find(start);
    return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

TEST(PluginExceptions, AScriptStopsAtTheLineWithThePluginTheEntryPointAndTheException) {
    const std::string dir = ::testing::TempDir();
    const std::string script = dir + "/thrower.script";
    std::ofstream(script) << "plugin load " << kThrower << "\n"  // 1
                          << "game offline\n"                    // 2
                          << "ball place 0 0 300\n"              // 3
                          << "car place 0 -400 17\n"             // 4
                          << "hit 0 0 -90 from-ball\n"           // 5: the hook, which queues work
                          << "frames 2\n"                        // 6: the work, the drawable
                          << "thrower_poke\n"                    // 7: the notifier
                          << "page open Thrower\n"               // 8: the settings page
                          << "frames 1\n"                        // 9
                          << "plugin unload Thrower\n";          // 10: onUnload
    const struct {
        const char* at;
        int line;
        const char* entryPoint;
    } cases[] = {
        {"onLoad", 1, "onLoad"},
        {"hook", 5, "a hook"},
        {"execute", 6, "work handed to Execute"},
        {"drawable", 6, "a drawable"},
        {"notifier", 7, "the command 'thrower_poke'"},
        {"page", 8, "the settings page"},
        {"onUnload", 10, "onUnload"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const ThrowAt throwing(c.at);
        const std::string log = dir + "/thrower-" + c.at + ".jsonl";
        const ProgramRun run = RunTestbedProgram(script + " --log " + log);
        EXPECT_EQ(run.status, 1) << run.output;
        // The refused line's report: its number, then (after what the line was doing) the fault.
        const std::string line = script + ":" + std::to_string(c.line) + ": ";
        const std::string fault =
            std::string("'Thrower' ") + c.entryPoint + " threw std::runtime_error: config file missing";
        const size_t at = run.output.find(line);
        ASSERT_NE(at, std::string::npos) << run.output;
        EXPECT_NE(run.output.substr(at, run.output.find('\n', at) - at).find(fault), std::string::npos)
            << fault << "\n" << run.output;
        std::ifstream in(log);
        std::string record;
        while (std::getline(in, record))
            EXPECT_TRUE(record.size() >= 2 && record.front() == '{' && record.back() == '}') << record;
    }
    // Without a throw the same script runs to its end.
    EXPECT_EQ(RunTestbedProgram(script).status, 0);
}

// Faults that used to get past the boundary: an exception with no text (its what() gives a null
// pointer) is the line's refusal like any other, and an onUnload that throws as the run's end
// unloads the plug-in (no `plugin unload` line) is said and fails the run.
TEST(PluginExceptions, AFaultWithoutTextOrAtTheRunsEndIsSaidAndFailsTheRun) {
    const std::string dir = ::testing::TempDir();
    const std::string script = dir + "/thrower-end.script";
    std::ofstream(script) << "plugin load " << kThrower << "\n"  // 1
                          << "game offline\n"                    // 2
                          << "frames 2\n";                       // 3: the drawable
    const struct {
        const char* at;
        const char* throws;
        std::string said;  // the line of standard error that says it
    } cases[] = {
        {"onLoad", "null-what",
         script + ":1: cannot load '" + kThrower + "': load: 'Thrower' onLoad threw (anonymous namespace)::NullWhat"},
        {"drawable", "null-what", script + ":3: 'Thrower' a drawable threw (anonymous namespace)::NullWhat"},
        {"onUnload", nullptr,
         "testbed: unloading 'Thrower': 'Thrower' onUnload threw std::runtime_error: config file missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const ThrowAt throwing(c.at, c.throws);
        const ProgramRun run = RunTestbedProgram(script);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(LineStarting(run.output, c.said), c.said) << run.output;
        EXPECT_EQ(run.output.find("testbed: ran"), std::string::npos) << "no summary of a run that failed";
    }
}

TEST(PluginExceptions, TheCheckFailsWithTheSameText) {
    const struct {
        const char* at;
        const char* check;
        const char* said;
    } cases[] = {
        {"onLoad", "load", "'Thrower' onLoad threw std::runtime_error: config file missing"},
        {"drawable", "frame", "'Thrower' a drawable threw std::runtime_error: config file missing"},
        {"page", "settings", "'Thrower' the settings page threw std::runtime_error: config file missing"},
        {"onUnload", "unload", "'Thrower' onUnload threw std::runtime_error: config file missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const ThrowAt throwing(c.at);
        const ProgramRun run = RunTestbedProgram("--check " + kThrower);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(std::string("[FAIL] ") + c.check), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string("verdict: FAIL - ") + kThrower + ": " + c.check + ": " + c.said),
                  std::string::npos)
            << run.output;
    }
}

}  // namespace
}  // namespace e2e
