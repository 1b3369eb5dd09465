// A script run without a window: the cursor stepped to the end, with the draw log, pictures
// and a progress line on a terminal.
#include "HeadlessRun.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "../base/StopSignal.h"
#include "../render/RenderError.h"
#include "../script/ExitGuard.h"
#include "../script/ScriptRun.h"
#include "FrameCapture.h"
#include "FrontEnd.h"
#include "Progress.h"
#include "RenderRun.h"

namespace testbed {

namespace {

// What watches the run's frames: its pictures with --render, or else a progress line on a
// terminal (long runs without pictures show their progress too; short ones stay quiet).
struct Watchers {
    std::unique_ptr<RenderRun> pictures;
    std::optional<Progress> running;
};

MaybeRefused Watch(Watchers& watchers, ui::SessionWithPage& assembled, const Script& script,
                   const RunOptions& options) {
    if (!options.renderDir.empty()) {
        CaptureOptions capture = options.capture;
        capture.folder = options.renderDir;
        capture.progress = isatty(STDERR_FILENO);
        Checked<std::unique_ptr<RenderRun>> started = RenderRun::Start(assembled, script, capture);
        if (!started) return started.refusal();
        watchers.pictures = std::move(*started);
    } else if (isatty(STDERR_FILENO)) {
        const Checked<int64_t> planned = script.PlannedFrames();
        std::optional<Progress>& running = watchers.running;
        running.emplace("running", planned ? static_cast<long long>(*planned) : 0LL);
        assembled.session().AddFrameObserver([&running](Session& s) { running->Update(s.frame()); });
    }
    return std::nullopt;
}

// Steps the run to its end and finishes what watched it. Refused only when the pictures
// could not be finished or OpenGL gave out; a refused line is the run's own (ScriptRun::refusal).
MaybeRefused PlayToEnd(ScriptRun& run, Watchers& watchers, const RunOptions& options) {
    try {
        run.RunToEnd();
        if (watchers.running) watchers.running->Finish();
        // A picture that could not be written has refused its line already (RenderRun::Start).
        if (watchers.pictures && !watchers.pictures->failed()) {
            const Checked<std::string> written = watchers.pictures->Finish();
            if (!written) {
                std::fprintf(stderr, "testbed: rendering failed: %s\n", written.refusal().Message().c_str());
                return written.refusal();
            }
            std::fprintf(stderr, "testbed: %s in %s\n", written->c_str(), options.renderDir.c_str());
        }
    } catch (const RenderError& e) {
        // GL or EGL gave out in the middle of the run: the machine's failure, not the user's.
        std::fprintf(stderr, "testbed: rendering failed: %s\n", e.what());
        return Refuse("rendering", e.what(), RefusalKind::File);
    }
    return std::nullopt;
}

// The run's end, in the order it is said: the plug-ins unloaded (a fault of theirs is said
// as it comes, whatever else failed); a log that could not be written fails the run whatever
// the script did; then the refused line or where a stop signal stopped the run, a plug-in's
// fault at the end, the calls the host refused, and the summary.
MaybeRefused EndOfRun(ui::SessionWithPage& assembled, const ScriptRun& run, const Script& script,
                      const RunOptions& options) {
    const ui::SessionWithPage::Ended ended = assembled.EndRun();
    if (ended.plugins) Said(*ended.plugins);
    if (const MaybeRefused& failed = ended.unwritten) {
        std::fprintf(stderr, "testbed: %s; the run stopped\n", failed->Message().c_str());
        return failed;
    }
    if (const MaybeRefused& refused = run.refusal()) {
        if (refused->line > 0)
            std::fprintf(stderr, "%s:%d: %s\n", options.scriptPath.c_str(), refused->line, refused->why.c_str());
        else  // stopped before an empty script's end
            std::fprintf(stderr, "%s: %s\n", options.scriptPath.c_str(), refused->why.c_str());
        return refused;
    }
    if (ended.plugins) return ended.plugins;
    const Session& session = assembled.session();
    // A stop signal that came after the last line (while the pictures were finished or the
    // plug-ins unloaded): every output is complete, and the exit status still says so.
    if (const int signal = StopSignal()) {
        const Refusal stopped =
            StoppedBy(signal, "after the script's last line, at frame " + std::to_string(session.frame()));
        std::fprintf(stderr, "%s: %s\n", options.scriptPath.c_str(), stopped.why.c_str());
        return stopped;
    }
    if (const MaybeRefused& violated = ended.violated) {
        std::fprintf(stderr, "testbed: ran %zu line(s), %d frame(s); %s\n", script.steps().size(), session.frame(),
                     violated->why.c_str());
        return violated;
    }
    const bool logFile = !options.logPath.empty() && options.logPath != "-";
    std::fprintf(stderr, "testbed: ran %zu line(s), %d frame(s)%s%s\n", script.steps().size(), session.frame(),
                 logFile ? "; draw log: " : "", logFile ? options.logPath.c_str() : "");
    return std::nullopt;
}

}  // namespace

MaybeRefused RunHeadless(const RunOptions& options, const std::string& scriptText) {
    // Declared before the session, which may still write while it unloads.
    std::unique_ptr<DrawLogWriter> log;

    ui::SessionWithPage assembled(options.session);
    const PictureLimit pictures = options.renderDir.empty() ? PictureLimit::None : PictureLimit::Required;
    if (MaybeRefused refused = LimitPictures(assembled, pictures)) return Said(std::move(*refused));
    const Checked<Script> script = CheckScript(assembled, options.scriptPath, scriptText);
    if (!script) return script.refusal();
    // The pictures' folder first: the README's `--render pictures/ --log pictures/log.jsonl`
    // puts the log in it, and the log, like every output, makes no folder of its own.
    if (!options.renderDir.empty())
        if (MaybeRefused refused = FrameCapture::MakeFolders(options.renderDir))
            return Said(Refuse({}, "cannot render: " + refused->Message(), RefusalKind::File));
    Checked<std::unique_ptr<DrawLogWriter>> opened = OpenDrawLog(options.logPath);
    if (!opened) return Said(opened.refusal());
    log = std::move(*opened);
    assembled.StartRun(log.get(), options.callLogging);

    Watchers watchers;
    if (MaybeRefused refused = Watch(watchers, assembled, *script, options)) return Said(std::move(*refused));
    ScriptRun run(*script, assembled.session());
    const ExitGuard exitGuard(assembled.session(), run, options.scriptPath);
    if (MaybeRefused failed = PlayToEnd(run, watchers, options)) {
        // The pictures failed; the plug-ins are still unloaded under the exit guard, and a
        // fault of theirs is said.
        if (const MaybeRefused ended = assembled.session().End()) Said(*ended);
        return failed;
    }
    return EndOfRun(assembled, run, *script, options);
}

}  // namespace testbed
