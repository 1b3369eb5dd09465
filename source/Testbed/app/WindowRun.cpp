// A script played in the live window: the draw log as a stream the window writes on after
// every restart, the lines checked once before the window opens.
#include "WindowRun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "../render/HeadlessTarget.h"
#include "../render/RenderError.h"
#include "ScriptFile.h"
#include "Workbench.h"

namespace testbed {

int RunInWindow(const RunOptions& options, const std::string& scriptText) {
    std::ofstream logFile;
    std::ostream* log = nullptr;
    if (options.logPath == "-") {
        log = &std::cout;
    } else if (!options.logPath.empty()) {
        std::error_code ignored;
        const std::filesystem::path parent = std::filesystem::path(options.logPath).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
        logFile.open(options.logPath, std::ios::trunc);
        if (!logFile) {
            std::fprintf(stderr, "testbed: cannot write the draw log '%s': %s\n", options.logPath.c_str(),
                         std::strerror(errno));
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
