// `testbed --check LIBRARY [--report FILE] [--level N] [--seed N] [--timeout SECONDS]
// [--only NAMES | --skip NAMES] [--check-scene SCRIPT]`: the testbed as a plug-in validator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Validator.h"

namespace testbed {

// The whole check, from its start to its verdict, has at most this long (the probe and each
// call have --timeout); the environment variable TESTBED_CHECK_LIMIT_SECONDS sets another
// number of seconds, 1 to 86400. Reached, it fails the check that was running with "the
// check ran past 600 s".
inline constexpr int kDefaultCheckLimitSeconds = 600;
inline constexpr const char* kCheckLimitVariable = "TESTBED_CHECK_LIMIT_SECONDS";

struct CheckCommandOptions {
    std::string library;
    std::string reportPath;           // empty: no report
    int level = 1;
    uint32_t seed = kDefaultSeed;
    int timeoutSeconds = 5;           // each call into the plug-in, and the probe
    std::vector<std::string> only;    // check names; at most one of only and skip
    std::vector<std::string> skip;
    std::string sceneScript;          // an author's scene for the frame check; empty: the fixed one
};

// Checks the library: the file checks and the probe here, the plug-in's side in a child
// process under a watchdog; prints every check and the verdict, and with a report path
// writes the JSON report. Returns the exit status: 0 all passed, 1 a check failed, 2 a bad
// choice of checks, a scene script that cannot be read or has a bad line, a bad
// TESTBED_CHECK_LIMIT_SECONDS, or a report that could not be written.
int RunCheckCommand(const CheckCommandOptions& options);

}  // namespace testbed
