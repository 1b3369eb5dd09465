// A helper process that runs what may crash, exit or hang in the host's place: started with
// posix_spawn (the testbed may be running Mesa's threads, which a bare fork would copy in an
// unknown state) in a process group of its own, read through pipes under a watchdog, and
// killed with its whole group when the watchdog runs out. How it ended reads the same
// everywhere a plug-in's code can end a process: the probe, the check, a script run.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../base/Refusal.h"

namespace testbed {

// How a helper process ended.
struct HelperEnd {
    enum class Kind { Exited, Signaled, TimedOut };
    Kind kind = Kind::Exited;
    int status = 0;          // the exit status (Exited) or the signal's number (Signaled)
    int timeoutSeconds = 0;  // the watchdog that ran out (TimedOut)
};

// "signal SIGSEGV (Segmentation fault)"
std::string SignalName(int signal);

// The one text for a plug-in that took its process down: "crashed with signal SIGSEGV
// (Segmentation fault)", "the plug-in ended the process with status 0" or "no answer in 5 s".
std::string PluginEndCause(const HelperEnd& end);

class HelperProcess {
public:
    // Starts `program` with `arguments` (argv[0] first). Each descriptor number in
    // `captured` (1, 2, or one of the program's own, such as 3) is a pipe the caller reads;
    // standard input is /dev/null; the rest is inherited. Sanitizer builds let a signal kill
    // the helper, so that the signal is what the caller sees.
    static Checked<HelperProcess> Start(const std::vector<std::string>& arguments, const std::vector<int>& captured);

    HelperProcess(HelperProcess&& other) noexcept;
    HelperProcess& operator=(HelperProcess&&) = delete;
    ~HelperProcess();  // kills the group and waits, if it still runs

    // Reads the captured pipes until every one is closed, handing over what came as it
    // comes (`onBytes(index into captured, bytes)`). With `restartOnBytes`, every byte that
    // comes restarts the watchdog (a helper that reports its progress); otherwise the
    // watchdog counts from the first call. False when the watchdog ran out: the helper's
    // whole group is killed then.
    bool Read(int timeoutSeconds, bool restartOnBytes, const std::function<void(size_t, std::string_view)>& onBytes);

    // Waits for the helper's end; a helper killed by Read's watchdog is TimedOut.
    HelperEnd Wait();

private:
    HelperProcess() = default;
    void KillGroup();

    pid_t pid_ = -1;
    std::vector<int> pipes_;  // the parent's read ends, in the order of `captured`
    int timedOutAfter_ = 0;   // seconds, when the watchdog killed the group
    bool waited_ = false;
};

}  // namespace testbed
