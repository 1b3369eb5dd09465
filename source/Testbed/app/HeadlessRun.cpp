// A script run without a window: the cursor stepped to the end, with the draw log, pictures
// and a progress line on a terminal.
#include "HeadlessRun.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../render/HeadlessTarget.h"
#include "../render/RenderError.h"
#include "../script/ExitGuard.h"
#include "../script/ScriptRun.h"
#include "Progress.h"
#include "RenderRun.h"
#include "ScriptFile.h"
#include "../ui/SessionWithPage.h"

namespace testbed {

namespace {

int Fail(const Refusal& refusal) {
    std::fprintf(stderr, "testbed: %s\n", refusal.Message().c_str());
    return refusal.ExitStatus();
}

}  // namespace

int RunHeadless(const RunOptions& options, const std::string& scriptText) {
    // Declared before the session, which may still write while it unloads.
    std::unique_ptr<DrawLogWriter> log;

    ui::SessionWithPage assembled(options.session);
    Session& session = assembled.session();
    if (!options.renderDir.empty()) {
        // Asked before the lines are parsed, so a picture size the renderer cannot make is
        // refused with its line before the first frame.
        try {
            assembled.SetLargestPicture(LargestHeadlessPictureSide());
        } catch (const RenderError& e) {
            return Fail(Refuse({}, std::string("cannot render: ") + e.what(), RefusalKind::File));
        }
    }
    const Checked<Script> script = assembled.Parse(scriptText);
    if (!script) return ReportBadScript(options.scriptPath, script.refusal());
    // Opened once the script is parsed: the traces its lines play are claimed by then, so the
    // log cannot empty one of them.
    if (!options.logPath.empty()) {
        std::error_code ignored;
        const std::filesystem::path parent = std::filesystem::path(options.logPath).parent_path();
        if (options.logPath != "-" && !parent.empty()) std::filesystem::create_directories(parent, ignored);
        Checked<std::unique_ptr<DrawLogWriter>> opened = DrawLogWriter::Open(options.logPath);
        if (!opened) return Fail(opened.refusal());
        log = std::move(*opened);
    }
    if (log) session.SetLog(log.get());
    session.host().journal().setCallLogging(options.callLogging);

    std::unique_ptr<RenderRun> pictures;
    if (!options.renderDir.empty()) {
        CaptureOptions capture = options.capture;
        capture.folder = options.renderDir;
        capture.progress = isatty(STDERR_FILENO);
        Checked<std::unique_ptr<RenderRun>> started = RenderRun::Start(assembled, *script, capture);
        if (!started) return Fail(started.refusal());
        pictures = std::move(*started);
    }

    // Long runs without pictures show their progress too (short ones stay quiet).
    std::optional<Progress> running;
    if (!pictures && isatty(STDERR_FILENO)) {
        const Checked<int64_t> planned = script->PlannedFrames();
        running.emplace("running", planned ? static_cast<long long>(*planned) : 0LL);
        session.AddFrameObserver([&running](Session& s) { running->Update(s.frame()); });
    }

    ScriptRun run(*script, session);
    const ExitGuard exitGuard(session, run, options.scriptPath);
    try {
        run.RunToEnd();
        if (running) running->Finish();
        // A picture that could not be written has refused its line already (see below).
        if (pictures && !pictures->failed()) {
            const Checked<std::string> written = pictures->Finish();
            if (!written) {
                std::fprintf(stderr, "testbed: rendering failed: %s\n", written.refusal().Message().c_str());
                return written.refusal().ExitStatus();
            }
            std::fprintf(stderr, "testbed: %s in %s\n", written->c_str(), options.renderDir.c_str());
        }
    } catch (const RenderError& e) {
        // GL or EGL gave out in the middle of the run: the machine's failure, not the user's.
        std::fprintf(stderr, "testbed: rendering failed: %s\n", e.what());
        return 2;
    }
    // A log that could not be written fails the run, whatever the script did.
    if (log) {
        if (const MaybeRefused failed = log->Flush()) {
            std::fprintf(stderr, "testbed: %s; the run stopped\n", failed->Message().c_str());
            return failed->ExitStatus();
        }
    }
    // Calls the host refused because a plug-in broke its rules fail the run at its end.
    const std::vector<Violation> violations = session.host().Violations();
    for (const std::string& line : SummarizeViolations(violations))
        std::fprintf(stderr, "testbed: violation, %s\n", line.c_str());
    if (const MaybeRefused& refused = run.refusal()) {
        std::fprintf(stderr, "%s:%d: %s\n", options.scriptPath.c_str(), refused->line, refused->why.c_str());
        return refused->ExitStatus();
    }
    if (!violations.empty()) {
        std::fprintf(stderr, "testbed: ran %zu line(s), %d frame(s); the host refused %zu call(s) that broke its rules\n",
                     script->steps().size(), session.frame(), violations.size());
        return 1;
    }
    const bool logFile = !options.logPath.empty() && options.logPath != "-";
    std::fprintf(stderr, "testbed: ran %zu line(s), %d frame(s)%s%s\n", script->steps().size(), session.frame(),
                 logFile ? "; draw log: " : "", logFile ? options.logPath.c_str() : "");
    return 0;
}

}  // namespace testbed
