// The exit() guard of a script run: one process-wide exit handler, armed while a run is under way.
#include "ExitGuard.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "../loader/HelperProcess.h"
#include "ScriptRun.h"
#include "Session.h"

namespace testbed {

namespace {

// The run under way, if any; the exit handler is registered once and does nothing without one.
ExitGuard* g_armed = nullptr;
bool g_registered = false;

// The same words as the check's and the probe's for a plug-in that ended its process.
std::string ExitCause(int status) { return PluginEndCause(HelperEnd{HelperEnd::Kind::Exited, status}); }

}  // namespace

ExitGuard::ExitGuard(Session& session, const ScriptRun& run, std::string scriptName)
    : session_(session), run_(run), scriptName_(std::move(scriptName)), outer_(g_armed) {
    if (!g_registered) {
        // Registered before the run loads any plug-in, so it runs after the handlers the
        // plug-ins' libraries add (their static destructors), when they have had their say.
        on_exit(&ExitGuard::OnExit, nullptr);
        g_registered = true;
    }
    g_armed = this;
}

ExitGuard::~ExitGuard() { g_armed = outer_; }

void ExitGuard::OnExit(int status, void*) {
    ExitGuard* guard = g_armed;
    if (!guard) return;  // the program's own exit, after the run
    g_armed = nullptr;
    // The frames' records so far, then the log's pending ones: each goes out whole.
    guard->session_.Flush();
    MaybeRefused unwritten;
    if (DrawLogWriter* log = guard->session_.log()) unwritten = log->Flush();
    if (guard->session_.ending())
        std::fprintf(stderr, "%s: %s while the plug-ins were unloaded at the run's end; the run stopped\n",
                     guard->scriptName_.c_str(), ExitCause(status).c_str());
    else if (const Script::Step* line = guard->run_.current())
        std::fprintf(stderr, "%s:%d: %s while this line ran; the run stopped\n", guard->scriptName_.c_str(),
                     line->line, ExitCause(status).c_str());
    else
        std::fprintf(stderr, "%s: %s after the script's last line; the run stopped\n", guard->scriptName_.c_str(),
                     ExitCause(status).c_str());
    if (unwritten) std::fprintf(stderr, "testbed: %s\n", unwritten->Message().c_str());
    std::fflush(stderr);
    _exit(unwritten ? unwritten->ExitStatus() : 1);
}

}  // namespace testbed
