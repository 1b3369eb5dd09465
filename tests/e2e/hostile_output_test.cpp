// The testbed program against outputs that fail, signals that stop it and text that is not
// UTF-8: a failed write stops the run with exit status 2 and says why, SIGINT and SIGTERM
// stop it with 130 and 143 and say where, the log it leaves ends with a whole record, and
// every record in it is valid JSON.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "FileText.h"
#include "FixturePlugins.h"
#include "ProgramRun.h"

namespace {

// Runs a shell command line with `$TESTBED` standing for the program; returns its exit status.
int RunShell(const std::string& line) {
    const std::string command = "TESTBED='" + std::string(TESTBED_PROGRAM) + "' bash -c '" + line + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Why a log is not a list of whole JSON records, or "" when it is one.
std::string LogProblem(const std::string& log) {
    if (log.empty()) return "";
    if (log.back() != '\n') return "the log ends inside a record";
    std::istringstream lines(log);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
        try {
            if (!nlohmann::json::parse(line).is_object()) return "record " + std::to_string(n) + " is no object";
        } catch (const nlohmann::json::exception& e) {
            return "record " + std::to_string(n) + ": " + e.what();
        }
    }
    return "";
}

struct OutputCase {
    const char* label;
    const char* shell;     // run by bash; SCRIPT, LOG and ERR are replaced by paths
    int status;            // expected exit status
    const char* message;   // expected on standard error
    bool checkLog;         // LOG must then be whole, valid JSON records
    const char* logHolds;  // and hold this text ("" for nothing in particular)
};

TEST(HostileOutput, FailedWritesStopTheRunAndTheLogStaysWhole) {
    const std::string dir = ::testing::TempDir();
    // A script with bytes that are not UTF-8 in an event name and in a refused console
    // line, beside well-formed UTF-8 that must pass through untouched.
    const std::string bytesScript = dir + "/not-utf8.script";
    std::ofstream(bytesScript, std::ios::binary)
        << "plugin load " ORBWICK_PLUGIN_PATH "\ngame offline\nball place 0 0 300\n"
           "fire caf\xc3\xa9\nfire \xff\xfe\nframes 2\n\xc3\x28 5\n";

    const std::string example = std::string(SCENARIO_DIR) + "/example.script";
    // A log of some megabytes: more than a pipe holds, so a reader that leaves early is seen.
    const std::string longer = dir + "/longer.script";
    std::ofstream(longer) << "plugin load " ORBWICK_PLUGIN_PATH "\ngame offline\nball place 0 0 300\n"
                             "car place 0 -400 17\nhit 0 0 300\nframes 300\n";
    const OutputCase cases[] = {
        {"log on a full device", "$TESTBED SCRIPT --calls --log /dev/full 2>ERR", 2,
         "draw log /dev/full: cannot write: No space left on device", false, ""},
        {"log on a closed standard output", "$TESTBED SCRIPT --calls --log - 2>ERR >&-", 2,
         "draw log standard output: cannot write: Bad file descriptor", false, ""},
        // Not killed by SIGPIPE (141, said by no one): a failed write like any other.
        {"log into a pipe whose reader leaves", "$TESTBED LONGER --calls --log - 2>ERR | head -c 100 >/dev/null; "
         "exit ${PIPESTATUS[0]}", 2, "draw log standard output: cannot write: Broken pipe", false, ""},
        {"the check's lines into a pipe whose reader leaves",
         "$TESTBED --check " ORBWICK_PLUGIN_PATH " 2>ERR | true; exit ${PIPESTATUS[0]}", 2,
         "testbed: standard output: cannot write: Broken pipe", false, ""},
        {"disk fills in the middle of the run", "trap \"\" XFSZ; ulimit -f 100; $TESTBED SCRIPT --calls --log LOG 2>ERR",
         2, "cannot write: File too large", true, ""},
        {"bytes that are not UTF-8 in script lines", "$TESTBED NOTUTF8 --log LOG 2>ERR", 1,
         "unknown variable or command", true, "\"fire\":\"\\ufffd\\ufffd\""},
        {"well-formed UTF-8 is kept", "$TESTBED NOTUTF8 --log LOG 2>ERR", 1, "", true, "\"fire\":\"caf\xc3\xa9\""},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string log = dir + "/hostile.jsonl", err = dir + "/hostile.err";
        std::remove(log.c_str());
        std::string line = c.shell;
        auto replace = [&](const std::string& from, const std::string& to) {
            for (size_t at; (at = line.find(from)) != std::string::npos;) line.replace(at, from.size(), to);
        };
        replace("NOTUTF8", bytesScript);
        replace("LONGER", longer);
        replace("SCRIPT", example);
        replace("LOG", log);
        replace("ERR", err);
        EXPECT_EQ(RunShell(line), c.status);
        EXPECT_NE(e2e::ReadFileText(err).find(c.message), std::string::npos) << e2e::ReadFileText(err);
        if (!c.checkLog) continue;
        const std::string text = e2e::ReadFileText(log);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(LogProblem(text), "");
        EXPECT_NE(text.find(c.logHolds), std::string::npos);
    }
}

// SIGINT and SIGTERM part-way through: the run stops between two frames (the check between
// two steps its child reports), says where, exits 128 + the signal, and leaves its outputs
// whole: the draw log ends with a whole record, a report is not written at all.
TEST(HostileOutput, AStopSignalEndsTheRunAtAWholeRecordAndSaysWhere) {
    const std::string dir = ::testing::TempDir() + "/stop-signals";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string script = dir + "/long.script", log = dir + "/long.jsonl", report = dir + "/report.json";
    std::ofstream(script) << "plugin load " ORBWICK_PLUGIN_PATH "\ngame offline\nball place 0 0 300\n"
                             "car place 0 -400 17\nhit 0 0 300\nframes 100000\n";
    struct Case {
        const char* label;
        std::string arguments;
        std::string environment;
        std::function<bool(const std::string& output)> ready;
        int signal;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"SIGINT in a headless run", script + " --log " + log, "",
         [&](const std::string&) { return e2e::FileSize(log) > 0; }, SIGINT, 130,
         script + ":6: stopped by SIGINT (Interrupt) at frame "},
        {"SIGTERM in a headless run", script + " --calls --log " + log, "",
         [&](const std::string&) { return e2e::FileSize(log) > 0; }, SIGTERM, 143,
         script + ":6: stopped by SIGTERM (Terminated) at frame "},
        // Every load of this plug-in takes 0.2 s: the check is in its load cycles when signalled.
        {"SIGINT in a check", "--check " + e2e::kMisbehaving + " --level 2 --report " + report,
         "MISBEHAVING_PLUGIN=slow:onLoad",
         [](const std::string& output) { return output.find("[pass] verify") != std::string::npos; }, SIGINT, 130,
         "testbed: stopped by SIGINT (Interrupt) while the check 'cycles' ran; no verdict, and no report"},
        // A call that never returns: the signal stops the check's child at once, not at the
        // call's limit (which would say "no answer in 30 s" instead).
        {"SIGTERM in a check whose plug-in hangs", "--check " + e2e::kMisbehaving + " --timeout 30 --report " + report,
         "MISBEHAVING_PLUGIN=hang:onLoad",
         [](const std::string& output) { return output.find("[pass] create") != std::string::npos; }, SIGTERM, 143,
         "testbed: stopped by SIGTERM (Terminated) while the check 'load' ran; no verdict, and no report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::remove(log.c_str());
        std::ofstream(report) << "an earlier report";
        // A fresh output file: what an earlier case printed must not read as this one ready.
        const std::string output = dir + "/output.txt";
        std::remove(output.c_str());
        e2e::StartedProgram program(c.arguments, output, c.environment);
        ASSERT_TRUE(program.SignalWhen(c.signal, [&] { return c.ready(e2e::ReadFileText(program.outputPath())); }))
            << program.Wait().output;
        const e2e::ProgramRun run = program.Wait();
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("verdict:"), std::string::npos) << run.output;
        EXPECT_EQ(LogProblem(e2e::ReadFileText(log)), "");
        if (c.arguments.find("--check") != std::string::npos)
            EXPECT_FALSE(std::filesystem::exists(report)) << "a stopped check leaves no report, old or new";
        else
            EXPECT_GT(e2e::FileSize(log), 0);
    }
}

}  // namespace
