// The testbed program against outputs that fail and text that is not UTF-8: a failed write
// stops the run with exit status 2 and says why, the log it leaves ends with a whole record,
// and every record in it is valid JSON.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "FileText.h"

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
    const OutputCase cases[] = {
        {"log on a full device", "$TESTBED SCRIPT --calls --log /dev/full 2>ERR", 2,
         "draw log /dev/full: cannot write: No space left on device", false, ""},
        {"log on a closed standard output", "$TESTBED SCRIPT --calls --log - 2>ERR >&-", 2,
         "draw log standard output: cannot write: Bad file descriptor", false, ""},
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

}  // namespace
