// The testbed's Windows loader: loads a plug-in DLL through its exported record as the
// host's loader does, runs one frame of an offline game with the ball, compares what the
// plug-in drew with another build's log of the same frame, and unloads it again. The
// checks are the shared lifecycle's and the validator's, named and printed as
// `testbed --check` prints them on Linux: every check named, a one-line verdict, exit 0 or 1.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../check/CheckCatalog.h"
#include "../check/Validator.h"
#include "DrawComparison.h"
#include "PeModule.h"

namespace {

constexpr const char* kUsage = R"(usage: winloader PLUGIN.dll [--expect-draw FILE] [--report FILE]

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

Exit status: 0 when every check passed, 1 when one failed, 2 for a bad command line, an
unreadable reference file or a report that cannot be written.
)";

// Pixels or game units. Far below anything a real fault would move (a ring one unit
// higher moves its ends by whole pixels), far above a last-bit difference of cosf.
constexpr float kDrawTolerance = 1e-3f;

testbed::CheckList* g_checks = nullptr;
std::string g_library;

// A crash inside the plug-in is a failed check, not a hung dialog or a silent exit.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
    char reason[128];
    std::snprintf(reason, sizeof reason, "crashed with exception 0x%08lX at %p",
                  static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                  info->ExceptionRecord->ExceptionAddress);
    if (g_checks) {
        g_checks->Fail(g_checks->current(), reason);
        testbed::PrintVerdict(stdout, g_library, *g_checks);
    }
    std::fflush(stdout);
    ExitProcess(1);
}

// Accepts a Windows path or one written the POSIX way ('/'), as Wine users do.
std::string FullWindowsPath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    testbed::ValidatorOptions options;
    options.program = "winloader";
    std::string expectDraw;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--expect-draw" && i + 1 < argc) {
            expectDraw = argv[++i];
        } else if (arg == "--report" && i + 1 < argc) {
            options.reportPath = argv[++i];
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

    testbed::CheckList checks;
    g_checks = &checks;
    g_library = options.library;
    SetUnhandledExceptionFilter(ReportCrash);
    std::vector<std::string> order;
    for (const testbed::CheckInfo& c : testbed::ChecksAt(testbed::CheckRunner::Pe, options.level)) order.push_back(c.name);
    return testbed::RunValidator([] { return std::make_unique<testbed::PeModule>(); }, options, checks, order);
}
