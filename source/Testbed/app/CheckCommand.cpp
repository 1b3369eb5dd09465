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
#include <string_view>

#include "../loader/ElfModule.h"
#include "../loader/Validator.h"

namespace testbed {

namespace {

constexpr const char* kCheckUsage =
    "usage: testbed --check LIBRARY [--report FILE]\n"
    "checks a plug-in library as a validator does and exits 0 (all passed) or 1\n";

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

std::optional<int> RunCheckCommand(int argc, char** argv) {
    bool check = false;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--check") check = true;
    if (!check) return std::nullopt;

    ValidatorOptions options;
    options.program = "testbed --check";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--check" || arg == "--report") && i + 1 >= argc) {
            std::fprintf(stderr, "testbed: %s needs a value\n%s", argv[i], kCheckUsage);
            return 2;
        }
        if (arg == "--check" && options.library.empty()) {
            options.library = argv[++i];
        } else if (arg == "--report" && options.reportPath.empty()) {
            options.reportPath = argv[++i];
        } else {
            std::fprintf(stderr, "testbed: '%s' does not go with --check\n%s", argv[i], kCheckUsage);
            return 2;
        }
    }
    if (options.library.empty()) {
        std::fprintf(stderr, "testbed: --check needs a library\n%s", kCheckUsage);
        return 2;
    }

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    CheckList checks;
    g_checks = &checks;
    for (int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) std::signal(number, ReportCrash);
    const int status = RunValidator(std::make_unique<ElfModule>(), options, checks);
    g_checks = nullptr;
    return status;
}

}  // namespace testbed
