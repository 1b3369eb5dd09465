// A helper process in a group of its own: spawned, read under the parent's watchdog, killed
// whole, and killed by the kernel when the testbed ends.
#include "HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace testbed {

namespace {

using Clock = std::chrono::steady_clock;

// The testbed's process id, for the helper to see whether the process that started it is
// still its parent (DieWithParent).
constexpr const char* kParentVariable = "TESTBED_HELPER_PARENT";

// The helpers that run now, for StopHelpers (a signal handler reads this: plain atomics).
constexpr size_t kHelperSlots = 32;
std::atomic<pid_t> g_running[kHelperSlots];
std::atomic<int> g_stopSignal{0};

void Register(pid_t pid) {
    for (std::atomic<pid_t>& slot : g_running) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, pid)) return;
    }
    // More helpers at once than slots: this one still dies with the testbed (DieWithParent).
}

void Unregister(pid_t pid) {
    for (std::atomic<pid_t>& slot : g_running) {
        pid_t mine = pid;
        if (slot.compare_exchange_strong(mine, 0)) return;
    }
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
        else if (entry.rfind(std::string(kParentVariable) + "=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back(asan + "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:detect_leaks=0");
    env.push_back(std::string(kParentVariable) + "=" + std::to_string(getpid()));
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
        case HelperEnd::Kind::TimedOut:
        case HelperEnd::Kind::Stopped: return end.cause;
        case HelperEnd::Kind::Exited: break;
    }
    return "the plug-in ended the process with status " + std::to_string(end.status);
}

void DieWithParent() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The testbed may have ended between starting this process and the call above: then this
    // process has another parent already, and no signal will come.
    if (const char* parent = std::getenv(kParentVariable)) {
        if (getppid() != pid_t(std::strtol(parent, nullptr, 10))) raise(SIGKILL);
        unsetenv(kParentVariable);
    }
}

void StopHelpers(int signal) {
    g_stopSignal.store(signal);
    for (std::atomic<pid_t>& slot : g_running) {
        const pid_t pid = slot.load();
        if (pid <= 0) continue;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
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
    // A group of its own: a helper that hangs is killed with whatever it started, and a
    // Ctrl-C at the terminal reaches the testbed, which decides (the helper dies with it).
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
    Register(helper.pid_);
    // Where the kernel has no descriptor for a process, Read looks at the helper every 20 ms.
    helper.pidfd_ = int(syscall(SYS_pidfd_open, helper.pid_, 0));
    return helper;
}

HelperProcess::HelperProcess(HelperProcess&& other) noexcept
    : pid_(other.pid_),
      pidfd_(other.pidfd_),
      pipes_(std::move(other.pipes_)),
      reaped_(other.reaped_),
      waitStatus_(other.waitStatus_),
      killed_(std::move(other.killed_)),
      callStarted_(other.callStarted_),
      deadline_(other.deadline_),
      deadlineCause_(std::move(other.deadlineCause_)),
      stopCause_(std::move(other.stopCause_)) {
    other.pid_ = -1;
    other.pidfd_ = -1;
    other.pipes_.clear();
}

HelperProcess::~HelperProcess() {
    CloseAll();
    if (pid_ > 0 && !reaped_) {
        KillGroup();
        Reap(true);
    }
}

void HelperProcess::CloseAll() {
    for (int fd : pipes_)
        if (fd >= 0) close(fd);
    pipes_.clear();
    if (pidfd_ >= 0) close(pidfd_);
    pidfd_ = -1;
}

void HelperProcess::KillGroup() {
    // The group first (what the helper started too), then the helper itself, should it have
    // left the group. Once the helper is reaped its number is no process of its own any
    // more, but it stays its group's number while a member of the group lives.
    kill(-pid_, SIGKILL);
    if (!reaped_) kill(pid_, SIGKILL);
}

void HelperProcess::Reap(bool block) {
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid_, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got == 0) return;  // still running
    reaped_ = true;
    waitStatus_ = got == pid_ ? status : -1;
    Unregister(pid_);
}

void HelperProcess::RestartCall() { callStarted_ = Clock::now(); }

void HelperProcess::SetDeadline(Clock::time_point deadline, std::string cause) {
    deadline_ = deadline;
    deadlineCause_ = std::move(cause);
}

void HelperProcess::Stop(std::string cause) {
    if (stopCause_.empty()) stopCause_ = std::move(cause);
}

void HelperProcess::Finish() {
    // Whatever the helper left running in its group goes with it.
    KillGroup();
    CloseAll();
}

namespace {

// "stopped by SIGINT": the helper was killed because the testbed was told to stop.
std::string StoppedBy(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    return std::string("stopped by SIG") + (abbreviation ? abbreviation : "?");
}

}  // namespace

bool HelperProcess::Read(int callSeconds, const std::function<void(size_t, std::string_view)>& onBytes) {
    const auto perCall = std::chrono::seconds(callSeconds);
    callStarted_ = Clock::now();
    std::vector<pollfd> fds;
    for (int fd : pipes_) fds.push_back({fd, POLLIN, 0});
    const size_t pipeCount = fds.size();
    if (pidfd_ >= 0) fds.push_back({pidfd_, POLLIN, 0});
    std::vector<char> buffer(64 * 1024);
    auto readOnce = [&](size_t i) {
        const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return got;
        if (got <= 0) {
            fds[i].fd = -1;
            return got;
        }
        onBytes(i, std::string_view(buffer.data(), size_t(got)));
        return got;
    };
    auto killed = [&](HelperEnd::Kind kind, std::string cause) {
        KillGroup();
        Reap(true);
        killed_ = HelperEnd{kind, 0, std::move(cause)};
        Finish();
        return false;
    };

    while (!reaped_) {
        if (const int signal = g_stopSignal.load())
            return killed(HelperEnd::Kind::Stopped, StoppedBy(signal));
        if (!stopCause_.empty()) return killed(HelperEnd::Kind::Stopped, stopCause_);
        const auto now = Clock::now();
        const auto callEnd = callStarted_ + perCall;
        const auto end = std::min(callEnd, deadline_);
        if (now >= end)
            return killed(HelperEnd::Kind::TimedOut, callEnd <= deadline_
                                                         ? "no answer in " + std::to_string(callSeconds) + " s"
                                                         : deadlineCause_);
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
        if (pidfd_ < 0) wait = std::min<decltype(wait)>(wait, 20);
        wait = std::min<decltype(wait)>(wait, 1000);
        for (pollfd& p : fds) p.revents = 0;
        if (poll(fds.data(), fds.size(), int(wait)) < 0) continue;  // EINTR: the loop looks again
        for (size_t i = 0; i < pipeCount && stopCause_.empty(); ++i)
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) readOnce(i);
        if (pidfd_ < 0 || fds[pipeCount].revents) Reap(false);
    }
    // The helper ended. What it wrote before is in the pipes still; what it started and left
    // behind is killed first, so that a pipe it holds open cannot keep this read going (and
    // one that left the group and keeps writing is read no longer than the call's time).
    KillGroup();
    const auto drainedBy = std::min(callStarted_ + perCall, deadline_);
    for (size_t i = 0; i < pipeCount; ++i) {
        if (fds[i].fd < 0) continue;
        fcntl(fds[i].fd, F_SETFL, fcntl(fds[i].fd, F_GETFL) | O_NONBLOCK);
        while (fds[i].fd >= 0 && stopCause_.empty() && Clock::now() < drainedBy && readOnce(i) > 0) {
        }
    }
    if (const int signal = g_stopSignal.load();
        signal && WIFSIGNALED(waitStatus_) && WTERMSIG(waitStatus_) == SIGKILL)
        killed_ = HelperEnd{HelperEnd::Kind::Stopped, 0, StoppedBy(signal)};
    else if (!stopCause_.empty())
        killed_ = HelperEnd{HelperEnd::Kind::Stopped, 0, stopCause_};
    Finish();
    return killed_.cause.empty();
}

HelperEnd HelperProcess::Wait() {
    if (!reaped_) {
        // No Read saw it end: it is not waited for.
        KillGroup();
        Reap(true);
        if (killed_.cause.empty()) killed_ = HelperEnd{HelperEnd::Kind::Stopped, 0, "stopped before it ended"};
        Finish();
    }
    if (!killed_.cause.empty()) return killed_;
    HelperEnd end;
    if (WIFSIGNALED(waitStatus_)) {
        end.kind = HelperEnd::Kind::Signaled;
        end.status = WTERMSIG(waitStatus_);
    } else {
        end.status = WIFEXITED(waitStatus_) ? WEXITSTATUS(waitStatus_) : -1;
    }
    return end;
}

}  // namespace testbed
