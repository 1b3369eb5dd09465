// A script played in the live window: the draw log as a stream the window writes on after
// every restart, the lines checked once before the window opens.
#include "WindowRun.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "../host/OutputFiles.h"

#include "../render/HeadlessTarget.h"
#include "../render/RenderError.h"
#include "ScriptFile.h"
#include "Workbench.h"

namespace testbed {

int RunInWindow(const RunOptions& options, const std::string& scriptText) {
    std::ofstream logFile;
    std::ostream* log = nullptr;
    FileClaim logClaim;  // the log's file, for the whole run
    if (options.logPath == "-") {
        Checked<FileClaim> claim = ClaimStandardOutput("the draw log");
        if (!claim) {
            std::fprintf(stderr, "testbed: %s\n", claim.refusal().Message().c_str());
            return claim.refusal().ExitStatus();
        }
        logClaim = std::move(*claim);
        log = &std::cout;
    } else if (!options.logPath.empty()) {
        std::error_code ignored;
        const std::filesystem::path parent = std::filesystem::path(options.logPath).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
        // The output gate opens, checks and empties the file; the window writes it as a
        // stream, appended to the emptied file.
        Checked<OpenedOutput> opened = OpenOutputFile(options.logPath, "the draw log");
        if (!opened) {
            std::fprintf(stderr, "testbed: %s\n", opened.refusal().Message().c_str());
            return opened.refusal().ExitStatus();
        }
        logClaim = std::move(opened->claim);
        logFile.open(options.logPath, std::ios::app);
        ::close(opened->fd);
        if (!logFile) {
            std::fprintf(stderr, "testbed: cannot write the draw log '%s'\n", options.logPath.c_str());
            return 2;
        }
        log = &logFile;
    }

    // Every line is checked before the window opens; the window parses anew for each run.
    {
        Workbench check(options.session);
        // The window's pictures are made by the same OpenGL as headless ones here. Without
        // headless OpenGL the window may still open: its own failure is then the one to report.
        try {
            check.SetLargestPicture(LargestHeadlessPictureSide());
        } catch (const RenderError&) {
        }
        const Checked<Script> parsed = check.Parse(scriptText);
        if (!parsed) return ReportBadScript(options.scriptPath, parsed.refusal());
    }
    LiveWindowOptions live = options.live;
    live.scriptPath = options.scriptPath;
    live.scriptText = scriptText;
    live.session = options.session;
    live.log = log;
    live.callLogging = options.callLogging;
    return RunLiveWindow(live);
}

}  // namespace testbed
