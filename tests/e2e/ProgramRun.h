// The testbed program as a user runs it from a shell, for tests that judge what it prints and
// how it exits.
#pragma once

#include <string>

namespace e2e {

struct ProgramRun {
    int status = -1;     // the exit status; -1 when a signal ended the program
    std::string output;  // standard output and standard error, as they came
};

// Runs the testbed program with `arguments` (words as a shell reads them) and waits for it.
ProgramRun RunTestbedProgram(const std::string& arguments);

}  // namespace e2e
