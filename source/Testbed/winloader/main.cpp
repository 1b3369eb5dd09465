// The testbed's Windows loader: loads a plug-in DLL through its exported record as the
// host's loader does, runs one frame of an offline game with the ball, compares what the
// plug-in drew with another build's log of the same frame, and unloads it again. The
// checks are the shared lifecycle's and the validator's, named and printed as
// `testbed --check` prints them on Linux: every check named, a one-line verdict, exit 0 or 1.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../check/CheckCatalog.h"
#include "../check/Validator.h"
#include "../check/Verdict.h"
#include "DrawComparison.h"
#include "PeModule.h"

namespace {

constexpr const char* kUsage = R"(usage: winloader PLUGIN.dll [--expect-draw FILE] [--report FILE] [--level N]
                 [--seed N] [--timeout SECONDS] [--only NAMES | --skip NAMES]

Loads PLUGIN.dll as the host's loader does: reads and checks its 'exports' record,
creates the plug-in, hands it the host's handles and calls onLoad. Then runs one frame of
an offline game with the ball and one touch (the scene of scenarios/windows-frame.script)
and, with --expect-draw, compares every canvas call of that frame with FILE, one call a
line: "SetColor R G B A", "ProjectF X Y Z SX SY" or "DrawLine X0 Y0 X1 Y1 WIDTH".
Then hands the plug-in a Dear ImGui context and lets it draw its settings page, and checks
the host's rules over every call it made (no game-side call from the page, no canvas used
outside its drawable call). Finally unloads the plug-in and checks that the library left
memory. With --report, also writes
the checks as JSON to FILE.

--level 2 adds frames over seeded random worlds (--seed N, default 20240611) and 10 more
loads and unloads of the library; --level 3 runs 250 worlds and 100 loads and unloads.
--timeout SECONDS (default 5): a call into the plug-in that does not return in that time
fails the check that was running, and the loader exits. --only and --skip choose checks
by name (comma-separated); what is left out is printed as [skip]. The plug-in runs in
this process: a crash fails the running check too, and ends the run.

Exit status: 0 when every check passed, 1 when one failed, 2 for a bad command line, an
unreadable reference file or a report that cannot be written.
)";

// Pixels or game units. Far below anything a real fault would move (a ring one unit
// higher moves its ends by whole pixels), far above a last-bit difference of cosf.
constexpr float kDrawTolerance = 1e-3f;

// The run as the crash handler and the watchdog see it: they end it in the plug-in's place.
// (The runtime has win32 threads: no std::thread or std::mutex, so Windows' own.)
struct Run {
    testbed::CheckList checks;
    testbed::ValidatorOptions options;
    std::vector<std::string> order;
    std::atomic<bool> ended{false};      // the run was ended: by the loader, the watchdog or a crash
    std::atomic<ULONGLONG> lastStep{0};  // GetTickCount64 at the plug-in's last step
    CRITICAL_SECTION stepLock;
    std::string call;                    // the call under way (under stepLock)
};
Run* g_run = nullptr;

// Claims the end of the run; whoever comes second waits for the first to end the process.
void ClaimTheEnd() {
    if (g_run->ended.exchange(true))
        for (;;) Sleep(INFINITE);
}

// Fails the running check with `cause`, gives the verdict, writes the report and leaves.
[[noreturn]] void EndRun(const std::string& cause) {
    ClaimTheEnd();
    EnterCriticalSection(&g_run->stepLock);
    const std::string call = g_run->call;
    LeaveCriticalSection(&g_run->stepLock);
    g_run->checks.Fail(g_run->checks.current(), (call.empty() ? "" : call + ": ") + cause);
    testbed::FinishValidation(g_run->options, g_run->checks, g_run->order);
    std::fflush(stdout);
    ExitProcess(1);
}

// A crash inside the plug-in is a failed check, not a hung dialog or a silent exit.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
    char reason[128];
    std::snprintf(reason, sizeof reason, "crashed with exception 0x%08lX at %p",
                  static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                  info->ExceptionRecord->ExceptionAddress);
    EndRun(reason);
}

// The watchdog: a call into the plug-in that has not returned within the timeout ends the
// run with the same cause `testbed --check` gives.
DWORD WINAPI Watch(LPVOID seconds) {
    const int timeoutSeconds = int(reinterpret_cast<intptr_t>(seconds));
    for (;;) {
        Sleep(100);
        if (GetTickCount64() - g_run->lastStep.load() > ULONGLONG(timeoutSeconds) * 1000)
            EndRun("no answer in " + std::to_string(timeoutSeconds) + " s");
    }
}

// Accepts a Windows path or one written the POSIX way ('/'), as Wine users do.
std::string FullWindowsPath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}


// The value of a numeric option or a list of names, or exit status 2 with the reason.
template <class T>
bool OptionValue(const testbed::Checked<T>& n, T& into) {
    if (!n) {
        std::fprintf(stderr, "winloader: %s\n", n.refusal().Message().c_str());
        return false;
    }
    into = *n;
    return true;
}

// The value of an option that names a file: an empty one names none (exit status 2).
bool Path(const char* option, const char* value, std::string& into) {
    if (!*value) {
        std::fprintf(stderr, "winloader: %s: an empty path names no file\n", option);
        return false;
    }
    into = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    static Run run;
    g_run = &run;
    testbed::ValidatorOptions& options = run.options;
    options.program = "winloader";
    std::string expectDraw;
    std::vector<std::string> only, skip;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--expect-draw" && i + 1 < argc) {
            if (!Path("--expect-draw", argv[++i], expectDraw)) return 2;
        } else if (arg == "--report" && i + 1 < argc) {
            if (!Path("--report", argv[++i], options.reportPath)) return 2;
        } else if (arg == "--level" && i + 1 < argc) {
            if (!OptionValue(testbed::ParseCheckLevel(argv[++i]), options.level)) return 2;
        } else if (arg == "--seed" && i + 1 < argc) {
            if (!OptionValue(testbed::ParseCheckSeed(argv[++i]), options.seed)) return 2;
        } else if (arg == "--timeout" && i + 1 < argc) {
            if (!OptionValue(testbed::ParseCheckTimeout(argv[++i]), options.timeoutSeconds)) return 2;
        } else if (arg == "--only" && i + 1 < argc) {
            if (!OptionValue(testbed::ParseCheckNames("--only", argv[++i]), only)) return 2;
        } else if (arg == "--skip" && i + 1 < argc) {
            if (!OptionValue(testbed::ParseCheckNames("--skip", argv[++i]), skip)) return 2;
        } else if (!arg.empty() && arg[0] != '-' && options.library.empty()) {
            options.library = arg;
        } else {
            std::fprintf(stderr, "winloader: unexpected argument '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    if (options.library.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    options.path = FullWindowsPath(options.library);

    if (!expectDraw.empty()) {
        auto calls = testbed::ReadReferenceCalls(expectDraw);
        if (!calls) {
            std::fprintf(stderr, "winloader: %s\n", calls.refusal().Message().c_str());
            return calls.refusal().ExitStatus();
        }
        std::printf("winloader: %zu reference canvas calls read from %s\n", calls->size(), expectDraw.c_str());
        options.expectFrame = [reference = std::move(*calls)](const std::vector<testbed::JournalEntry>& entries)
            -> testbed::Checked<std::string> {
            const testbed::DrawComparison comparison =
                testbed::CompareCanvasCalls(entries, reference, kDrawTolerance);
            if (!comparison.match) return testbed::Refuse("the reference", comparison.mismatch);
            char detail[160];
            std::snprintf(detail, sizeof detail,
                          "all %zu canvas calls match the reference (largest difference %g, tolerance %g)",
                          reference.size(), double(comparison.largestDifference), double(kDrawTolerance));
            return std::string(detail);
        };
    }

    const testbed::Checked<std::set<std::string>> skipped =
        testbed::ChooseChecks(testbed::CheckRunner::Pe, options.level, only, skip);
    if (!skipped) {
        std::fprintf(stderr, "winloader: %s\n", skipped.refusal().Message().c_str());
        return 2;
    }
    options.skipped = *skipped;
    const testbed::Checked<testbed::FileClaim> started = testbed::StartValidation(options);
    if (!started) return started.refusal().ExitStatus();
    run.checks.SetSkipped(options.skipped);
    for (const testbed::CheckInfo& c : testbed::ChecksAt(testbed::CheckRunner::Pe, options.level))
        run.order.push_back(c.name);

    InitializeCriticalSection(&run.stepLock);
    run.lastStep = GetTickCount64();
    run.checks.SetProgressObserver([](const std::string&, const std::string& call) {
        EnterCriticalSection(&g_run->stepLock);
        g_run->call = call;
        LeaveCriticalSection(&g_run->stepLock);
        g_run->lastStep = GetTickCount64();
    });
    SetUnhandledExceptionFilter(ReportCrash);
    if (HANDLE watchdog = CreateThread(nullptr, 0, Watch, reinterpret_cast<LPVOID>(intptr_t(options.timeoutSeconds)), 0,
                                       nullptr))
        CloseHandle(watchdog);
    // Between checks nothing of the plug-in runs: the watchdog counts from each step.
    run.checks.SetObserver([](const testbed::CheckResult& r) {
        testbed::PrintCheck(stdout, r);
        g_run->lastStep = GetTickCount64();
    });
    testbed::PrintValidatorHeader(options);
    testbed::RunPluginChecks([] { return std::make_unique<testbed::PeModule>(); }, options, run.checks);
    ClaimTheEnd();  // the watchdog cannot end a finished run
    return testbed::FinishValidation(options, run.checks, run.order);
}
