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
#include "../ui/SessionWithPage.h"

namespace testbed {

namespace {

// Opens the draw log the window writes as a stream: standard output for "-", or a file that
// the output gate opens, checks and empties, appended to from then on.
MaybeRefused OpenWindowLog(const std::string& path, std::ofstream& file, std::ostream*& log, FileClaim& claim) {
    if (path == "-") {
        Checked<FileClaim> standardOutput = ClaimStandardOutput("the draw log");
        if (!standardOutput) return standardOutput.refusal();
        claim = std::move(*standardOutput);
        log = &std::cout;
        return std::nullopt;
    }
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    Checked<OpenedOutput> opened = OpenOutputFile(path, "the draw log");
    if (!opened) return opened.refusal();
    claim = std::move(opened->claim);
    file.open(path, std::ios::app);
    ::close(opened->fd);
    if (!file) return Refuse({}, "cannot write the draw log '" + path + "'", RefusalKind::File);
    log = &file;
    return std::nullopt;
}

}  // namespace

int RunInWindow(const RunOptions& options, const std::string& scriptText) {
    std::ofstream logFile;
    std::ostream* log = nullptr;
    FileClaim logClaim;  // the log's file, for the whole run

    // Every line is checked before the window opens; the window parses anew for each run.
    {
        ui::SessionWithPage check(options.session);
        // The window's pictures are made by the same OpenGL as headless ones here. Without
        // headless OpenGL the window may still open: its own failure is then the one to report.
        try {
            check.SetLargestPicture(LargestHeadlessPictureSide());
        } catch (const RenderError&) {
        }
        const Checked<Script> parsed = check.Parse(scriptText);
        if (!parsed) return ReportBadScript(options.scriptPath, parsed.refusal());
        // Opened while the parsed script holds the traces it plays, so the log cannot empty one.
        if (!options.logPath.empty()) {
            if (MaybeRefused refused = OpenWindowLog(options.logPath, logFile, log, logClaim)) {
                std::fprintf(stderr, "testbed: %s\n", refused->Message().c_str());
                return refused->ExitStatus();
            }
        }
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
