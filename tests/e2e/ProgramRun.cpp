// Runs the testbed program through a shell and keeps what it printed.
#include "ProgramRun.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

// Launches the same program in two ways: one reads its output from a pipe until it ends, the other
// spawns a child that writes to a file and can be signalled part-way. For the child, SignalWhen
// and Wait share waited_ and ended_: whichever collects the exit status records it there, so a
// later Wait does not collect it again.
extern char** environ;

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

StartedProgram::StartedProgram(const std::string& arguments, const std::string& outputPath,
                               const std::string& environment)
    : output_(outputPath) {
    // env replaces itself with the program in turn, so pid_ is the program's own. Only the output
    // path is quoted; the shell splits the other parts into words.
    const std::string command = "exec env " + environment + " " + std::string(TESTBED_PROGRAM) + " " + arguments +
                                " >'" + outputPath + "' 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    // After a failed spawn pid_ stays -1, and the other methods test for that because kill and
    // waitpid take -1 to mean many processes.
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) pid_ = pid;
}

StartedProgram::~StartedProgram() {
    if (pid_ > 0 && !waited_) {
        kill(pid_, SIGKILL);
        Wait();
    }
}

bool StartedProgram::SignalWhen(int signal, const std::function<bool()>& ready) {
    if (pid_ <= 0) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {  // ended before it was ready
            waited_ = true;
            ended_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        if (ready()) return kill(pid_, signal) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

ProgramRun StartedProgram::Wait() {
    if (pid_ > 0 && !waited_) {
        int status = 0;
        // A signal handled in the test process can interrupt the wait. Without the retry, status
        // would stay 0 and read as a successful exit.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
        ended_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The file is read again on each call, while the status is kept from the first.
    std::ifstream in(output_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ended_.output = text.str();
    return ended_;
}

long long FileSize(const std::string& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

}  // namespace e2e
