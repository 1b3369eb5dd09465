// A virtual X server of a test's own: Xvfb started with -displayfd, stopped at the end.
#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace window_test {

namespace {
// Xvfb answers in well under a second; the margin is for a machine busy with builds.
constexpr int kStartTimeoutMs = 30000;
}  // namespace

bool VirtualDisplay::Available() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

// On every failure name_ stays empty and error_ is set. If the server started but never named its
// display, pid_ is kept so that the destructor still stops it.
VirtualDisplay::VirtualDisplay(const std::string& screen, const std::string& log) {
    int ends[2];
    if (pipe(ends) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const int readEnd = ends[0], writeEnd = ends[1];
    // Only the read end closes on exec; the write end must stay open in the child.
    fcntl(readEnd, F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added, so stdout already points at the log when stderr is made
    // a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const std::string fd = std::to_string(writeEnd);
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
    // These pointers refer into the strings of arguments, which must stay unchanged until the
    // spawn.
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, a server that exits early ends the pipe, and read returns 0
    // instead of poll waiting out its timeout.
    close(writeEnd);
    if (spawned != 0) {
        pid_ = -1;
        close(readEnd);
        // posix_spawnp returns the error number itself, so errno is not used.
        error_ = std::string("cannot start Xvfb: ") + std::strerror(spawned);
        return;
    }

    // The display number, then a newline, once the server accepts connections.
    std::string said;
    pollfd ready{readEnd, POLLIN, 0};
    // The number may arrive in pieces, "1" and then "2\n", so only the newline completes it.
    while (said.find('\n') == std::string::npos) {
        const int got = poll(&ready, 1, kStartTimeoutMs);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        char buffer[64];
        const ssize_t n = read(readEnd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        said.append(buffer, size_t(n));
    }
    close(readEnd);
    const size_t end = said.find('\n');
    if (end == std::string::npos || end == 0) {
        error_ = "Xvfb did not name its display (see " + log + ")";
        return;
    }
    name_ = ":" + said.substr(0, end);
}

VirtualDisplay::~VirtualDisplay() {
    // Passing -1 to kill would signal every process this user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Reaps the child, so no zombie remains, and retries when a signal interrupts the wait.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace window_test
