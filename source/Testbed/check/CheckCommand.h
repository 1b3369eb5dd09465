// `testbed --check LIBRARY [--report FILE] [--level N] [--seed N] [--timeout SECONDS]
// [--only NAMES | --skip NAMES] [--check-scene SCRIPT]`: the testbed as a plug-in validator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Validator.h"

namespace testbed {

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
// choice of checks, a scene script that cannot be read or has a bad line, or a report that
// could not be written.
int RunCheckCommand(const CheckCommandOptions& options);

}  // namespace testbed
