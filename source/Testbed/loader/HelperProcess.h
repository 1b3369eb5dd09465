// A helper process that runs what may crash, exit or hang in the host's place: started with
// posix_spawn (the testbed may be running Mesa's threads, which a bare fork would copy in an
// unknown state) in a process group of its own, read through pipes under a watchdog that is
// the parent's alone, and killed with its whole group when the watchdog runs out. How it
// ended reads the same everywhere a plug-in's code can end a process: the probe, the check, a
// script run.
//
// The watchdog counts the parent's own time: bytes on a pipe never restart it (only the
// caller does, when what it read says a new call began), and it covers the helper's end as
// well as its pipes, so a helper that closes its pipes and hangs is killed when its time is
// up. A helper never outlives the testbed: it calls DieWithParent first, so the kernel kills
// it when the testbed ends, however the testbed ends (SIGKILL included).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../base/Refusal.h"

namespace testbed {

// How a helper process ended.
struct HelperEnd {
    enum class Kind {
        Exited,    // it ended itself: `status` is its exit status
        Signaled,  // a signal it did not expect ended it: `status` is the signal's number
        TimedOut,  // the watchdog ran out and killed it: `cause` says which limit
        Stopped,   // the caller, or a signal to the testbed, stopped it: `cause` says why
    };
    HelperEnd() = default;
    HelperEnd(Kind k, int s, std::string c = {}) : kind(k), status(s), cause(std::move(c)) {}

    Kind kind = Kind::Exited;
    int status = 0;
    std::string cause;  // TimedOut, Stopped: "no answer in 5 s", "the check ran past 600 s"
};

// "signal SIGSEGV (Segmentation fault)"
std::string SignalName(int signal);

// The one text for a plug-in that took its process down: "crashed with signal SIGSEGV
// (Segmentation fault)", "the plug-in ended the process with status 0", "no answer in 5 s"
// or why the parent stopped it.
std::string PluginEndCause(const HelperEnd& end);

// For the helper program, first thing in its main: the kernel sends it SIGKILL when the
// process that started it ends. A testbed that ended before this call (the helper is then
// another process's child already) ends the helper here, at once. (The kernel counts the
// thread that started the helper; that thread reads the helper until it is gone.)
void DieWithParent();

// For a signal handler of the testbed's (Ctrl-C, SIGTERM): kills every helper that runs and
// its group, and makes each Read under way, and any later one, end with Kind::Stopped,
// "stopped by SIGINT". Safe to call from a signal handler; the helpers die with the testbed
// in any case.
void StopHelpers(int signal);

class HelperProcess {
public:
    // Starts `program` with `arguments` (argv[0] first). Each descriptor number in
    // `captured` (1, 2, or one of the program's own, such as 3) is a pipe the caller reads;
    // standard input is /dev/null; the rest is inherited. Sanitizer builds let a signal kill
    // the helper, so that the signal is what the caller sees. The program must call
    // DieWithParent.
    static Checked<HelperProcess> Start(const std::vector<std::string>& arguments, const std::vector<int>& captured);

    HelperProcess(HelperProcess&& other) noexcept;
    HelperProcess& operator=(HelperProcess&&) = delete;
    ~HelperProcess();  // kills the group and reaps the helper, if it still runs

    // Reads the captured pipes until the helper has ended and its pipes are drained, handing
    // over what came as it comes (`onBytes(index into captured, bytes)`). The watchdog gives
    // each call `callSeconds`, counted from the Read's start or from the last RestartCall,
    // and never more than the deadline (SetDeadline). When it runs out, or the caller calls
    // Stop, the helper's whole group is killed and Read returns false. What the helper
    // started and left running when it ended is killed with its group too.
    bool Read(int callSeconds, const std::function<void(size_t, std::string_view)>& onBytes);

    // From within Read's `onBytes`: a new call began (the caller read so); its time starts now.
    void RestartCall();
    // An overall limit beside the per-call one, and the words for it when it is reached.
    void SetDeadline(std::chrono::steady_clock::time_point deadline, std::string cause);
    // From within Read's `onBytes`: the caller gives up on the helper (`cause`: why); the
    // group is killed and Read ends with Kind::Stopped.
    void Stop(std::string cause);

    // How the helper ended. After a Read it is known; without one the helper is killed first.
    HelperEnd Wait();

private:
    HelperProcess() = default;
    void KillGroup();
    void Reap(bool block);
    void Finish();
    void CloseAll();

    pid_t pid_ = -1;
    int pidfd_ = -1;          // becomes readable when the helper ends, where the kernel has it
    std::vector<int> pipes_;  // the parent's read ends, in the order of `captured`
    bool reaped_ = false;
    int waitStatus_ = 0;
    HelperEnd killed_;        // why the parent killed it, when it did (cause not empty)
    std::chrono::steady_clock::time_point callStarted_{};
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    std::string deadlineCause_;
    std::string stopCause_;
};

}  // namespace testbed
