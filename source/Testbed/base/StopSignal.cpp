// Stop signals: a handler that notes the first SIGINT or SIGTERM, and SIGPIPE ignored.
#include "StopSignal.h"

#include <signal.h>
#include <string.h>

#include <csignal>

namespace testbed {

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

// Only notes the signal; the run reads the note where it can stop. A second signal, while
// the first is still being answered, ends the process the default way.
extern "C" void NoteStopSignal(int signal) {
    if (g_stopSignal != 0) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);  // delivered as soon as this handler returns
        return;
    }
    g_stopSignal = signal;
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action{};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes under way go on: the run stops where it chooses, not inside a write.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

int StopSignal() { return g_stopSignal; }

void ForgetStopSignal() { g_stopSignal = 0; }

Refusal StoppedBy(int signal, const std::string& where) {
    const char* abbreviation = sigabbrev_np(signal);
    const char* description = sigdescr_np(signal);
    const std::string name = std::string("SIG") + (abbreviation ? abbreviation : "?") + " (" +
                             (description ? description : "unknown") + ")";
    return Refuse({}, "stopped by " + name + (where.empty() ? "" : " " + where),
                  signal == SIGINT ? RefusalKind::Interrupted : RefusalKind::Terminated);
}

}  // namespace testbed
