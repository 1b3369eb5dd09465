// A plug-in that ends the process with exit() in the middle of a script run, or as the run's
// end unloads it (its onUnload, destroyFn or a static destructor of its library). The process
// cannot be kept alive, but the run can still end as a failed one: the draw log gets every
// record the frames made so far (whole records only), standard error says which line was
// running and with what status the plug-in ended the process, and the exit status is 1, so a
// run that stopped half-way never passes for one that ran to its end.
//
// _exit() (and a signal) ends the process without running exit handlers: nothing in the
// process can see it. Only a parent process can, as `--check` does.
#pragma once

#include <string>

namespace testbed {

class ScriptRun;
class Session;

class ExitGuard {
public:
    // Guards `run` from here until the guard goes: `scriptName` names the script in the message.
    // A front end keeps it until the session has ended (SessionWithPage::EndRun), so the
    // unloads at the end are guarded too.
    ExitGuard(Session& session, const ScriptRun& run, std::string scriptName);
    ~ExitGuard();
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;

private:
    static void OnExit(int status, void* unused);

    Session& session_;
    const ScriptRun& run_;
    std::string scriptName_;
    ExitGuard* outer_ = nullptr;
};

}  // namespace testbed
