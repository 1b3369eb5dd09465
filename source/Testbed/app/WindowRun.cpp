// A script played in the live window, or free play: the lines (and free play's shots) checked
// once before the window opens, the draw log opened once for every run the window plays
// (restarts go on writing it).
#include "WindowRun.h"

#include <memory>

#include "../base/OutputFiles.h"
#include "FreePlay.h"
#include "FrontEnd.h"

namespace testbed {

MaybeRefused RunInWindow(const RunOptions& options, const std::string& scriptText) {
    // Declared before the window's sessions, which may still write while they unload.
    std::unique_ptr<DrawLogWriter> log;
    LiveWindowOptions live = options.live;
    live.scriptPath = options.scriptPath;
    live.scriptText = scriptText;
    // Every line is checked before the window opens; the window parses anew for each run.
    {
        ui::SessionWithPage check(options.session);
        // The window's pictures are made by the same OpenGL as headless ones here. Without
        // headless OpenGL the window may still open: its own failure is then the one to report.
        LimitPictures(check, PictureLimit::IfAvailable);
        const FreePlayRequest& freePlay = options.freePlay;
        // Free play without a script plays its own set-up.
        if (freePlay.on && options.scriptPath.empty()) {
            live.scriptPath = kFreePlaySetUpName;
            live.scriptText = FreePlaySetUp(check, freePlay.plugins);
        }
        const Checked<Script> parsed = CheckScript(check, live.scriptPath, live.scriptText);
        if (!parsed) return parsed.refusal();
        if (freePlay.on) {
            // Every shot parses before the window opens, as the script's lines do.
            Checked<std::vector<PlayShot>> shots = ReadShots(check, freePlay.builtInShots, freePlay.shotsFolder);
            if (!shots) return shots.refusal();
            live.freePlay.on = true;
            live.freePlay.shots = std::move(*shots);
        }
        // Opened while the parsed script holds the traces it plays, so the log cannot empty one.
        Checked<std::unique_ptr<DrawLogWriter>> opened = OpenDrawLog(options.logPath);
        if (!opened) return Said(opened.refusal());
        log = std::move(*opened);
        // The play is written when the window closes; a file it must not overwrite (the
        // script, a shot, the draw log, a loaded library) is refused now, and an old play
        // goes, so that a run that fails leaves none behind.
        if (!freePlay.recordPlay.empty()) {
            if (MaybeRefused refused = RemoveOldOutput(freePlay.recordPlay, "the recorded play"))
                return Said(*refused);
            live.freePlay.recordPlay = freePlay.recordPlay;
        }
    }
    live.session = options.session;
    live.log = log.get();
    live.callLogging = options.callLogging;
    return RunLiveWindow(live);
}

}  // namespace testbed
