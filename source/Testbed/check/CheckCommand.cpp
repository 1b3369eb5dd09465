// `testbed --check LIBRARY [--report FILE]`: loads a plug-in library through its record,
// loads and unloads the plug-in, draws one frame of a fixed scene and its settings page,
// and prints the named checks with one verdict, as the Windows loader does for a DLL.
#include "CheckCommand.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "../loader/ElfModule.h"
#include "Validator.h"

namespace testbed {

namespace {

const CheckList* g_checks = nullptr;

void Say(const char* text) {
    if (write(STDOUT_FILENO, text, std::strlen(text)) < 0) return;
}

// A crash inside the plug-in is a failed check with the signal as its reason, named after
// the check that was running, not a bare core dump.
void ReportCrash(int signal) {
    const char* running = g_checks ? g_checks->current().c_str() : "start";
    const char* name = sigabbrev_np(signal);
    Say("  [FAIL] ");
    Say(running);
    Say(" crashed with signal SIG");
    Say(name ? name : "?");
    Say("\nverdict: FAIL - ");
    Say(running);
    Say(": crashed with signal SIG");
    Say(name ? name : "?");
    Say("\n");
    _exit(1);
}

}  // namespace

int RunCheckCommand(const std::string& library, const std::string& reportPath) {
    ValidatorOptions options;
    options.program = "testbed --check";
    options.library = library;
    options.reportPath = reportPath;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    CheckList checks;
    g_checks = &checks;
    for (int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) std::signal(number, ReportCrash);
    const int status = RunValidator(std::make_unique<ElfModule>(), options, checks);
    g_checks = nullptr;
    return status;
}

}  // namespace testbed
