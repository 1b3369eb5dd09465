// Stop signals: a handler that notes the first SIGINT or SIGTERM, and SIGPIPE ignored.
#include "StopSignal.h"

#include <signal.h>
#include <string.h>

#include <atomic>
#include <csignal>

namespace testbed {

namespace {

// Atomic, not only sig_atomic_t: the signal may be handled on any thread (the UI thread, a
// renderer's), and the run reads the note on its own.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free atomic");
// What else the first signal does at once (stopping the helper processes), or nothing.
std::atomic<void (*)(int)> g_stopAction{nullptr};

// Only notes the signal; the run reads the note where it can stop. A second one (the run
// did not stop: a plug-in call that never returns) ends the process the default way.
extern "C" void NoteStopSignal(int signal) {
    int none = 0;
    if (g_stopSignal.compare_exchange_strong(none, signal)) {
        if (void (*action)(int) = g_stopAction.load()) action(signal);
        return;
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);  // delivered as soon as this handler returns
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

void OnStopSignal(void (*action)(int)) { g_stopAction.store(action); }

int StopSignal() { return g_stopSignal.load(std::memory_order_relaxed); }

Refusal StoppedBy(int signal, const std::string& where) {
    const char* abbreviation = sigabbrev_np(signal);
    const char* description = sigdescr_np(signal);
    const std::string name = std::string("SIG") + (abbreviation ? abbreviation : "?") + " (" +
                             (description ? description : "unknown") + ")";
    return Refuse({}, "stopped by " + name + (where.empty() ? "" : " " + where),
                  signal == SIGINT ? RefusalKind::Interrupted : RefusalKind::Terminated);
}

}  // namespace testbed
