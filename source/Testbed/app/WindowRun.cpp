// A script played in the live window: the lines checked once before the window opens, the
// draw log opened once for every run the window plays (restarts go on writing it).
#include "WindowRun.h"

#include <memory>

#include "FrontEnd.h"

namespace testbed {

MaybeRefused RunInWindow(const RunOptions& options, const std::string& scriptText) {
    // Declared before the window's sessions, which may still write while they unload.
    std::unique_ptr<DrawLogWriter> log;
    // Every line is checked before the window opens; the window parses anew for each run.
    {
        ui::SessionWithPage check(options.session);
        // The window's pictures are made by the same OpenGL as headless ones here. Without
        // headless OpenGL the window may still open: its own failure is then the one to report.
        LimitPictures(check, PictureLimit::IfAvailable);
        const Checked<Script> parsed = CheckScript(check, options.scriptPath, scriptText);
        if (!parsed) return parsed.refusal();
        // Opened while the parsed script holds the traces it plays, so the log cannot empty one.
        Checked<std::unique_ptr<DrawLogWriter>> opened = OpenDrawLog(options.logPath);
        if (!opened) return Said(opened.refusal());
        log = std::move(*opened);
    }
    LiveWindowOptions live = options.live;
    live.scriptPath = options.scriptPath;
    live.scriptText = scriptText;
    live.session = options.session;
    live.log = log.get();
    live.callLogging = options.callLogging;
    return RunLiveWindow(live);
}

}  // namespace testbed
