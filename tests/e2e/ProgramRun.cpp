// Runs the testbed program through a shell and keeps what it printed.
#include "ProgramRun.h"

#include <sys/wait.h>

#include <cstdio>

namespace e2e {

ProgramRun RunTestbedProgram(const std::string& arguments) {
    ProgramRun run;
    const std::string command = std::string(TESTBED_PROGRAM) + " " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace e2e
