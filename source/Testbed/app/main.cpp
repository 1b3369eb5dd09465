// The testbed command line: runs a console script against the stand-in host and writes
// what the loaded plug-ins drew.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "../render/RenderError.h"
#include "../script/Script.h"
#include "../script/ScriptRun.h"
#include "Workbench.h"
#include "CheckCommand.h"
#include "FrameCapture.h"
#include "StatusPanel.h"
#include "LiveWindow.h"
#include "OutputPaths.h"

namespace {

constexpr const char* kUsage = R"(usage: testbed [OPTIONS] SCRIPT

Runs a console script in the testbed host: plug-ins are loaded from their library files
through their exported record, the world and the virtual clock are driven frame by frame,
and everything the plug-ins draw is written to the draw log (JSON Lines).

Options:
  --log FILE       write the draw log to FILE ('-' for standard output; default: none)
  --calls          log the plug-ins' host calls from the first line on
                   (a script can also say 'log calls on')
  --plugins DIR    folder where 'plugin load NAME' finds libNAME.so
                   (default: the folder this program is in)
  --echo           print the host console's answers on standard error
  --render DIR     render every frame headless (OpenGL through Mesa) into DIR:
                   frames/frame-NNNNN.png, animation.webp, contact-sheet.png
  --png-every N    with --render: save every Nth frame as PNG (default 1; 0: none)
  --no-animation   with --render: skip animation.webp
  --sheet LIST     with --render: frames for the contact sheet, e.g. 10,60,120
                   (default: eight spread over the run)
  --window         play the script in real time in a window: Space pauses and resumes,
                   Right steps one frame while paused, R restarts from the top, F2 opens
                   the settings page, Esc quits; drag to orbit the camera, wheel to zoom;
                   a console runs host lines (e.g. ring_size 40)
  --window-frames N
                   with --window: quit after showing N pictures
  --window-screenshot FILE
                   with --window: on quitting, save the window's last picture as PNG
  --window-keys LIST
                   with --window: press keys after given pictures, e.g. 30:space,40:right
                   (keys: space, right, r, f2, escape)
  --commands       list the script commands and exit
  --check LIBRARY  check a plug-in library as a validator does, then exit 0 (all passed)
                   or 1: load, one frame, the settings page, unload (--report FILE: JSON)
  --help           show this text and exit

Exit status: 0 when every line ran, 1 when a line was refused (its number and the reason
are printed), 2 for a bad command line, an unreadable script, an output that would overwrite
the script or a picture of the run, an output that cannot be written (the run stops there,
the draw log ending with a whole record) or a window that cannot open. A failure never
exits 0.
)";

std::string ProgramFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "." : exe.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
    if (auto status = testbed::RunCheckCommand(argc, argv)) return *status;
    std::string scriptPath, logPath;
    testbed::SessionOptions options;
    options.pluginDir = ProgramFolder();
    bool calls = false;
    std::string renderDir;
    testbed::CaptureOptions capture;
    bool window = false;
    testbed::LiveWindowOptions live;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* option) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "testbed: %s needs a value\n", option);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--commands") {
            testbed::Workbench bench(options);
            for (const auto& c : bench.language().commands())
                std::printf("%s\n    %s\n", c.usage.c_str(), c.help.c_str());
            std::printf("NAME [VALUE...]\n    any other line is a host console line: a variable (print or set) or a command\n");
            return 0;
        } else if (arg == "--log") {
            logPath = value("--log");
        } else if (arg == "--plugins") {
            options.pluginDir = value("--plugins");
        } else if (arg == "--render") {
            renderDir = value("--render");
        } else if (arg == "--png-every") {
            auto n = testbed::ParseInt(value("--png-every"));
            if (!n || *n < 0) {
                std::fprintf(stderr, "testbed: --png-every takes a whole number from 0\n");
                return 2;
            }
            capture.pngEvery = *n;
        } else if (arg == "--no-animation") {
            capture.animation = false;
        } else if (arg == "--sheet") {
            std::stringstream list(value("--sheet"));
            std::string item;
            while (std::getline(list, item, ',')) {
                auto n = testbed::ParseInt(item);
                if (!n || *n < 1) {
                    std::fprintf(stderr, "testbed: --sheet takes frame numbers like 10,60,120\n");
                    return 2;
                }
                capture.sheetFrames.push_back(*n);
            }
        } else if (arg == "--window") {
            window = true;
        } else if (arg == "--window-frames") {
            auto n = testbed::ParseInt(value("--window-frames"));
            if (!n || *n < 1) {
                std::fprintf(stderr, "testbed: --window-frames takes a whole number from 1\n");
                return 2;
            }
            live.maxFrames = *n;
        } else if (arg == "--window-screenshot") {
            live.screenshot = value("--window-screenshot");
        } else if (arg == "--window-keys") {
            std::stringstream list(value("--window-keys"));
            std::string item;
            while (std::getline(list, item, ',')) {
                const size_t colon = item.find(':');
                std::optional<int> at;
                if (colon != std::string::npos)
                    if (auto n = testbed::ParseInt(item.substr(0, colon))) at = *n;
                auto key = colon == std::string::npos ? std::nullopt : testbed::ParseWindowKey(item.substr(colon + 1));
                if (!at || *at < 1 || !key) {
                    std::fprintf(stderr, "testbed: --window-keys takes PICTURE:KEY pairs like 30:space,40:right "
                                         "(keys: space, right, r, f2, escape)\n");
                    return 2;
                }
                live.scriptedKeys[*at].push_back(*key);
            }
        } else if (arg == "--calls") {
            calls = true;
        } else if (arg == "--echo") {
            options.echoConsole = true;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "testbed: unknown option '%s' (see --help)\n", arg.c_str());
            return 2;
        } else if (scriptPath.empty()) {
            scriptPath = arg;
        } else {
            std::fprintf(stderr, "testbed: one script at a time ('%s' and '%s')\n", scriptPath.c_str(), arg.c_str());
            return 2;
        }
    }
    if (scriptPath.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (window && !renderDir.empty()) {
        std::fprintf(stderr, "testbed: --window and --render cannot be combined\n");
        return 2;
    }
    if (!window && (live.maxFrames > 0 || !live.screenshot.empty() || !live.scriptedKeys.empty())) {
        std::fprintf(stderr, "testbed: --window-frames, --window-screenshot and --window-keys need --window\n");
        return 2;
    }

    // A directory opens as a stream here and reads as nothing, which would "run 0 lines":
    // refuse it by name.
    std::error_code typeError;
    if (std::filesystem::is_directory(scriptPath, typeError)) {
        std::fprintf(stderr, "testbed: cannot read script '%s': it is a directory\n", scriptPath.c_str());
        return 2;
    }
    // Nothing runs when an output would overwrite the script or a picture of the run.
    if (auto clash = testbed::CheckRunPaths({scriptPath, logPath, renderDir})) {
        std::fprintf(stderr, "testbed: %s\n", clash->Message().c_str());
        return clash->ExitStatus();
    }

    std::ifstream scriptFile(scriptPath);
    if (!scriptFile) {
        std::fprintf(stderr, "testbed: cannot read script '%s': %s\n", scriptPath.c_str(), std::strerror(errno));
        return 2;
    }
    std::stringstream text;
    text << scriptFile.rdbuf();

    std::ofstream logFile;
    std::ostream* logStream = nullptr;
    // Declared before the session, which may still write while it unloads.
    std::unique_ptr<testbed::DrawLogWriter> logWriter;
    if (logPath == "-") {
        logStream = &std::cout;
        if (!window) logWriter = std::make_unique<testbed::DrawLogWriter>(STDOUT_FILENO, "standard output");
    } else if (!logPath.empty()) {
        std::filesystem::path parent = std::filesystem::path(logPath).parent_path();
        std::error_code ec;
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        if (window) {
            logFile.open(logPath, std::ios::trunc);
            if (!logFile) {
                std::fprintf(stderr, "testbed: cannot write the draw log '%s': %s\n", logPath.c_str(), std::strerror(errno));
                return 2;
            }
            logStream = &logFile;
        } else {
            auto opened = testbed::DrawLogWriter::Open(logPath);
            if (!opened) {
                std::fprintf(stderr, "testbed: %s\n", opened.refusal().Message().c_str());
                return opened.refusal().ExitStatus();
            }
            logWriter = std::move(*opened);
        }
    }

    // Every line is checked before anything runs (the live window parses anew for each run).
    auto printBadLines = [&](const testbed::Refusal& refused) {
        for (const auto& e : refused.parts) std::fprintf(stderr, "%s:%d: %s\n", scriptPath.c_str(), e.line, e.why.c_str());
        std::fprintf(stderr, "testbed: %s\n", refused.why.c_str());
        return refused.ExitStatus();
    };
    if (window) {
        {
            testbed::Workbench check(options);
            auto parsed = check.Parse(text.str());
            if (!parsed) return printBadLines(parsed.refusal());
        }
        live.scriptPath = scriptPath;
        live.scriptText = text.str();
        live.session = options;
        live.log = logStream;
        live.callLogging = calls;
        return testbed::RunLiveWindow(live);
    }

    testbed::Workbench bench(options);
    testbed::Session& session = bench.session();
    testbed::ui::SessionPage& page = bench.page();
    auto script = bench.Parse(text.str());
    if (!script) return printBadLines(script.refusal());

    if (logWriter) session.SetLog(logWriter.get());
    session.host().journal().setCallLogging(calls);

    std::unique_ptr<testbed::FrameCapture> recorder;
    testbed::StatusFacts status;  // of the frame being pictured
    bool pageSaved = false;       // settings-page.png written
    if (!renderDir.empty()) {
        auto planned = script->PlannedFrames();
        if (!planned) {
            std::fprintf(stderr, "testbed: %s\n", planned.refusal().Message().c_str());
            return 1;
        }
        capture.folder = renderDir;
        // Only for the progress line and the default contact sheet.
        capture.plannedFrames = int(std::min<int64_t>(*planned, std::numeric_limits<int>::max()));
        capture.progress = isatty(STDERR_FILENO);
        try {
            recorder = std::make_unique<testbed::FrameCapture>(capture, session.host().camera().width,
                                                               session.host().camera().height);
        } catch (const testbed::RenderError& e) {
            std::fprintf(stderr, "testbed: cannot render: %s\n", e.what());
            return 2;
        }
        page.SetBeforeFirstUiFrame([&] {
            recorder->target().MakeCurrent();
            ImGui::SetCurrentContext(page.ui().Context());
            recorder->renderer().InitImGuiBackend();
            recorder->renderer().BeginImGuiFrame();
        });
        // Every picture carries the status panel, and the settings page while it is open:
        // one UI frame per game frame, unless a page command has just run its own.
        page.SetWindowOwnsUiFrames(true);
        page.SetExtraUi([&] { testbed::DrawStatusPanel(status); });
        session.AddFrameObserver([&](testbed::Session& s) {
            status = testbed::StatusOf(s);
            // The UI is laid out on the picture, whose size the script may change.
            ImGui::SetCurrentContext(page.ui().Context());
            ImGui::GetIO().DisplaySize = ImVec2(float(s.host().camera().width), float(s.host().camera().height));
            if (!page.Driving()) page.DrawUiFrame();
            ImDrawData* ui = page.ui().DrawData();
            recorder->Capture(s, ui);
            if (page.settings().Attached() && !pageSaved) {
                recorder->SaveStill("settings-page.png", s, ui);
                pageSaved = true;
            }
        });
        // Dear ImGui hides a new auto-sized window on its first frame: lay the status
        // panel out once now, so the first picture shows it too.
        page.DrawUiFrame();
    }

    // Long runs without pictures show their progress too (short ones stay quiet).
    std::optional<testbed::Progress> running;
    if (!recorder && isatty(STDERR_FILENO)) {
        const auto planned = script->PlannedFrames();
        running.emplace("running", planned ? static_cast<long long>(*planned) : 0LL);
        session.AddFrameObserver([&](testbed::Session& s) { running->Update(s.frame()); });
    }

    testbed::ScriptRun run(*script, session);
    try {
        run.RunToEnd();
        if (running) running->Finish();
        if (recorder) std::fprintf(stderr, "testbed: %s in %s\n", recorder->Finish().c_str(), renderDir.c_str());
    } catch (const testbed::RenderError& e) {
        std::fprintf(stderr, "testbed: rendering failed: %s\n", e.what());
        return 2;
    }
    // A log that could not be written fails the run, whatever the script did.
    if (logWriter) {
        if (const testbed::MaybeRefused failed = logWriter->Flush()) {
            std::fprintf(stderr, "testbed: %s; the run stopped\n", failed->Message().c_str());
            return failed->ExitStatus();
        }
    }
    if (const testbed::MaybeRefused& refused = run.refusal()) {
        std::fprintf(stderr, "%s:%d: %s\n", scriptPath.c_str(), refused->line, refused->why.c_str());
        return refused->ExitStatus();
    }
    std::fprintf(stderr, "testbed: ran %zu line(s), %d frame(s)%s%s\n", script->steps().size(), session.frame(),
                 logPath.empty() || logPath == "-" ? "" : "; draw log: ",
                 logPath.empty() || logPath == "-" ? "" : logPath.c_str());
    return 0;
}
