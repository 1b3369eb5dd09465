// Probes a library in a helper process (testbed-probe), started with posix_spawn: the
// testbed may be running Mesa's threads, which a bare fork would copy in an unknown state.
#include "LibraryProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

extern char** environ;

namespace testbed {

namespace {

// A file as it was when its probe passed: a changed file is probed again.
using FileIdentity = std::tuple<dev_t, ino_t, off_t, time_t, long>;

std::mutex g_passedMutex;
std::set<FileIdentity> g_passed;

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

int64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// The environment for the helper: this one, with a sanitizer build told to let a signal
// kill the helper (so the reason names the signal) and to skip its leak report.
std::vector<std::string> HelperEnvironment() {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=";
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
            asan = entry + ":";
        else
            env.push_back(entry);
    }
    env.push_back(asan + "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:detect_leaks=0");
    return env;
}

struct Pipe {
    int read = -1, write = -1;
    ~Pipe() {
        if (read >= 0) close(read);
        if (write >= 0) close(write);
    }
};

std::string SignalName(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    const char* description = sigdescr_np(signal);
    return std::string("signal SIG") + (abbreviation ? abbreviation : "?") + " (" +
           (description ? description : "unknown") + ")";
}

// The first line the helper wrote on its standard error, if any: the dynamic linker's words.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > 200) line = line.substr(0, 200) + "...";
    return line;
}

std::atomic<int> g_probeTimeoutSeconds{kDefaultProbeTimeoutSeconds};

}  // namespace

void SetProbeTimeoutSeconds(int seconds) { g_probeTimeoutSeconds = seconds; }
int ProbeTimeoutSeconds() { return g_probeTimeoutSeconds; }

std::string ProbeProgramPath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = self.parent_path() / "testbed-probe";
        if (access(beside.c_str(), X_OK) == 0) return beside.string();
    }
    return TESTBED_PROBE_BUILT_AT;
}

MaybeRefused ProbeLibrary(const std::string& path, CheckList& checks) {
    checks.Begin("probe");
    const std::optional<FileIdentity> identity = IdentityOf(path);
    if (identity) {
        std::lock_guard<std::mutex> lock(g_passedMutex);
        if (g_passed.count(*identity)) {
            checks.Pass("probe", "this file passed its probe before, unchanged since");
            return std::nullopt;
        }
    }

    const std::string program = ProbeProgramPath();
    Pipe answer, errors;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return checks.Fail("probe", std::string("pipe: ") + std::strerror(errno));
    answer.read = ends[0], answer.write = ends[1];
    if (pipe2(ends, O_CLOEXEC) != 0) return checks.Fail("probe", std::string("pipe: ") + std::strerror(errno));
    errors.read = ends[0], errors.write = ends[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, answer.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.write, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> environment = HelperEnvironment();
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string programArg = program, pathArg = path;
    char* argv[] = {programArg.data(), pathArg.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return checks.Fail("probe", "cannot start the probe program '" + program + "': " + std::strerror(spawned));
    close(answer.write), answer.write = -1;
    close(errors.write), errors.write = -1;

    // Read both pipes until the helper closes them (it exited) or the time is up.
    std::string said, complained;
    const int64_t started = NowMs();
    const int timeoutSeconds = ProbeTimeoutSeconds();
    bool timedOut = false;
    int open = 2;
    pollfd fds[2] = {{answer.read, POLLIN, 0}, {errors.read, POLLIN, 0}};
    while (open > 0) {
        const int64_t left = int64_t(timeoutSeconds) * 1000 - (NowMs() - started);
        if (left <= 0) {
            timedOut = true;
            break;
        }
        const int ready = poll(fds, 2, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[1024];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            std::string& into = i == 0 ? said : complained;
            if (into.size() < 4096) into.append(buffer, size_t(got));
        }
    }
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int64_t took = NowMs() - started;

    if (timedOut)
        return checks.Fail("probe", "the helper process did not answer within " +
                                        std::to_string(timeoutSeconds) +
                                        " s (a static initialiser may hang); it was killed");
    if (WIFSIGNALED(status))
        return checks.Fail("probe", "loading it killed the helper process with " + SignalName(WTERMSIG(status)));
    const std::string firstComplaint = FirstLine(complained);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kProbeRefusedStatus && said.rfind(kProbeRefused, 0) == 0) {
        // The loader's words whole (the helper's answer is at most 4 KiB): they may carry a
        // demangled symbol and the fix.
        const std::string reason = said.substr(kProbeRefused.size());
        return checks.Fail("probe", "the system loader cannot map it: " + reason.substr(0, reason.find('\n')));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || said.rfind("probe: ", 0) != 0)
        return checks.Fail("probe", "the helper process exited with status " +
                                        std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                                        " without answering" +
                                        (firstComplaint.empty() ? "" : ": " + firstComplaint));

    if (identity) {
        std::lock_guard<std::mutex> lock(g_passedMutex);
        g_passed.insert(*identity);
    }
    std::string answerLine = said.substr(7);
    while (!answerLine.empty() && answerLine.back() == '\n') answerLine.pop_back();
    checks.Pass("probe", "a helper process mapped it and read its record in " + std::to_string(took) +
                             " ms (" + answerLine + ")");
    return std::nullopt;
}

}  // namespace testbed
