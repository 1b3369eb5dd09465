// The testbed program as a user runs it from a shell, for tests that judge what it prints and
// how it exits.
#pragma once

#include <functional>
#include <string>

namespace e2e {

struct ProgramRun {
    int status = -1;     // the exit status; -1 when a signal ended the program
    std::string output;  // standard output and standard error, as they came
};

// Runs the testbed program with `arguments` (words as a shell reads them) and waits for it.
ProgramRun RunTestbedProgram(const std::string& arguments);

// The testbed program started and left running, for a test that signals it part-way
// through: its output goes to a file the test can watch (`outputPath()`).
class StartedProgram {
public:
    // Starts the program with `arguments` through a shell, with `environment` added to its
    // own ("NAME=VALUE ...", "" for nothing); the shell replaces itself with the program, so
    // the signal reaches the program and Wait sees the program's own exit status.
    StartedProgram(const std::string& arguments, const std::string& outputPath, const std::string& environment = "");
    ~StartedProgram();  // waits for the program, killing it first if it still runs
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Sends `signal` as soon as `ready()` holds (asked every 5 ms). False, and nothing sent,
    // when the program ended first or `ready()` did not hold within 20 s.
    bool SignalWhen(int signal, const std::function<bool()>& ready);
    // Waits for the program's end: its exit status and what it printed.
    ProgramRun Wait();
    const std::string& outputPath() const { return output_; }

private:
    int pid_ = -1;
    std::string output_;
    bool waited_ = false;
    ProgramRun ended_;
};

// The size of a file, 0 when there is none: for waiting until a run has written something.
long long FileSize(const std::string& path);

}  // namespace e2e
