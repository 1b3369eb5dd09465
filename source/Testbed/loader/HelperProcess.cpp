// A helper process in a group of its own: spawned, read under a watchdog, killed whole.
#include "HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace testbed {

namespace {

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

}  // namespace

std::string SignalName(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    const char* description = sigdescr_np(signal);
    return std::string("signal SIG") + (abbreviation ? abbreviation : "?") + " (" +
           (description ? description : "unknown") + ")";
}

std::string PluginEndCause(const HelperEnd& end) {
    switch (end.kind) {
        case HelperEnd::Kind::Signaled: return "crashed with " + SignalName(end.status);
        case HelperEnd::Kind::TimedOut: return "no answer in " + std::to_string(end.timeoutSeconds) + " s";
        case HelperEnd::Kind::Exited: break;
    }
    return "the plug-in ended the process with status " + std::to_string(end.status);
}

Checked<HelperProcess> HelperProcess::Start(const std::vector<std::string>& arguments,
                                            const std::vector<int>& captured) {
    HelperProcess helper;
    std::vector<int> writeEnds;
    auto closeAll = [&] {
        for (int fd : writeEnds) close(fd);
    };
    for (size_t i = 0; i < captured.size(); ++i) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            closeAll();
            return Refuse("helper", std::string("pipe: ") + std::strerror(errno), RefusalKind::Check);
        }
        helper.pipes_.push_back(ends[0]);
        writeEnds.push_back(ends[1]);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (size_t i = 0; i < captured.size(); ++i)
        posix_spawn_file_actions_adddup2(&actions, writeEnds[i], captured[i]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A group of its own: a helper that hangs is killed with whatever it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<std::string> environment = HelperEnvironment();
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&helper.pid_, words[0].c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeAll();
    if (spawned != 0) {
        helper.pid_ = -1;
        return Refuse("helper", "cannot start '" + arguments[0] + "': " + std::strerror(spawned), RefusalKind::Check);
    }
    return helper;
}

HelperProcess::HelperProcess(HelperProcess&& other) noexcept
    : pid_(other.pid_), pipes_(std::move(other.pipes_)), timedOutAfter_(other.timedOutAfter_), waited_(other.waited_) {
    other.pid_ = -1;
    other.pipes_.clear();
}

HelperProcess::~HelperProcess() {
    for (int fd : pipes_)
        if (fd >= 0) close(fd);
    if (pid_ > 0 && !waited_) {
        KillGroup();
        Wait();
    }
}

void HelperProcess::KillGroup() {
    // The group first (what the helper started too), then the helper itself, should it have
    // left the group.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
}

bool HelperProcess::Read(int timeoutSeconds, bool restartOnBytes,
                         const std::function<void(size_t, std::string_view)>& onBytes) {
    std::vector<pollfd> fds;
    for (int fd : pipes_) fds.push_back({fd, POLLIN, 0});
    size_t open = fds.size();
    int64_t started = NowMs();
    while (open > 0) {
        const int64_t left = int64_t(timeoutSeconds) * 1000 - (NowMs() - started);
        if (left <= 0) {
            timedOutAfter_ = timeoutSeconds;
            KillGroup();
            return false;
        }
        const int ready = poll(fds.data(), fds.size(), int(left));
        if (ready <= 0) continue;  // EINTR, or the time is up (checked above)
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            if (restartOnBytes) started = NowMs();
            onBytes(i, std::string_view(buffer, size_t(got)));
        }
    }
    return true;
}

HelperEnd HelperProcess::Wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    HelperEnd end;
    if (timedOutAfter_ > 0) {
        end.kind = HelperEnd::Kind::TimedOut;
        end.timeoutSeconds = timedOutAfter_;
    } else if (WIFSIGNALED(status)) {
        end.kind = HelperEnd::Kind::Signaled;
        end.status = WTERMSIG(status);
    } else {
        end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return end;
}

}  // namespace testbed
