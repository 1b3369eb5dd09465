// The testbed command line: reads the options and hands the run to the unit that does it —
// a check of a plug-in library, the list of script commands, a headless run (with pictures)
// or the live window.
#include <CLI/CLI.hpp>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../check/CheckCatalog.h"
#include "../check/CheckCommand.h"
#include "../check/IsolatedCheck.h"
#include "../base/Numbers.h"
#include "../base/StopSignal.h"
#include "../loader/HelperProcess.h"
#include "../loader/LibraryProbe.h"
#include "../ui/SessionWithPage.h"
#include "FreePlay.h"
#include "FrontEnd.h"
#include "HeadlessRun.h"
#include "RunOptions.h"
#include "ScriptFile.h"
#include "WindowRun.h"
#include "../window/DriverInput.h"

namespace {

constexpr const char* kDescription =
    "usage: testbed [OPTIONS] SCRIPT\n"
    "       testbed --free-play [SCRIPT] [--plugin NAME|PATH]... [--shots DIR] [--record-play FILE]\n"
    "       testbed --check LIBRARY [--report FILE] [--level N] [--seed N] [--timeout SECONDS]\n"
    "                               [--only NAMES | --skip NAMES] [--check-scene SCRIPT]\n"
    "\n"
    "Runs a console script in the testbed host: plug-ins are loaded from their library files\n"
    "through their exported record, the world and the virtual clock are driven frame by frame,\n"
    "and everything the plug-ins draw is written to the draw log (JSON Lines).";

constexpr const char* kExitStatus =
    "Exit status: 0 when every line ran, 1 when a line was refused (its number and the reason\n"
    "are printed), a plug-in's fault that no line took (as the run's end unloads it, or in\n"
    "the window after the last line), a plug-in broke the host's rules (a game-side call from\n"
    "the settings page, a canvas used outside its drawable call: each kind is printed once\n"
    "with its count) or, with --check, a check failed; 2 for a bad command line, an\n"
    "unreadable script, an output that would overwrite the script or a picture of the run, an\n"
    "output that cannot be written (the run stops there, the draw log ending with a whole\n"
    "record; a closed pipe too) or a window that cannot open;\n"
    "130 or 143 when SIGINT or SIGTERM stopped the run (at a whole record, where it says; a\n"
    "second signal ends it at once). A failure never exits 0.";

std::string ProgramFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "." : exe.parent_path().string();
}

// Splits "a,b,c" into its items; an empty list has none.
std::vector<std::string> Items(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) items.push_back(item);
    return items;
}

// The value of every option that names a file or a folder: an empty one names neither, and
// is a bad command line rather than no output (or the current folder).
CLI::Validator NamesAFile() {
    return CLI::Validator(
        [](const std::string& path) {
            return path.empty() ? std::string("an empty path names no file") : std::string();
        },
        "");
}

// A whole number read with the testbed's one number grammar, `least` or more.
int WholeNumber(const std::string& option, const std::string& text, int least) {
    const testbed::Checked<int> n = testbed::ParseInt(text);
    if (!n || *n < least)
        throw CLI::ValidationError(option + " takes a whole number from " + std::to_string(least) + ", not '" +
                                   text + "'");
    return *n;
}

// A value of the check's options, read as the check reads it; a refusal is a bad command line.
template <class T>
T CheckValue(const testbed::Checked<T>& n) {
    if (!n) throw CLI::ValidationError(n.refusal().what + " " + n.refusal().why);
    return *n;
}

std::vector<int> SheetFrames(const std::string& list) {
    std::vector<int> frames;
    for (const std::string& item : Items(list)) {
        const testbed::Checked<int> n = testbed::ParseInt(item);
        if (!n || *n < 1) throw CLI::ValidationError("--sheet takes frame numbers like 10,60,120, not '" + list + "'");
        frames.push_back(*n);
    }
    return frames;
}

// `N:KEY` presses KEY after picture N; `A-B:KEY` holds it from picture A through picture B. Keys
// are the physical keys by name: what they do is the window's (Space pauses a script and jumps
// in free play).
std::vector<testbed::ScriptedKey> WindowKeys(const std::string& list) {
    std::vector<testbed::ScriptedKey> keys;
    for (const std::string& item : Items(list)) {
        const size_t colon = item.find(':');
        const size_t dash = item.find('-');
        std::optional<int> from, to;
        if (colon != std::string::npos) {
            const std::string pictures = item.substr(0, colon);
            const size_t split = dash != std::string::npos && dash < colon ? dash : std::string::npos;
            if (const testbed::Checked<int> n = testbed::ParseInt(pictures.substr(0, split))) from = *n;
            if (split == std::string::npos) {
                to = from;
            } else if (const testbed::Checked<int> n = testbed::ParseInt(pictures.substr(split + 1))) {
                to = *n;
            }
        }
        const auto key = colon == std::string::npos ? std::nullopt : testbed::GlfwKeyCode(item.substr(colon + 1));
        if (!from || !to || *from < 1 || *to < *from || !key)
            throw CLI::ValidationError("--window-keys takes PICTURE:KEY presses and FIRST-LAST:KEY holds like "
                                       "30:space,40:right,10-70:w (keys: w a s d q e c space lshift lctrl p right "
                                       "r f1 f2 escape backspace 1-9)");
        keys.push_back({*from, *to, *key});
    }
    return keys;
}

// The help text: our own usage lines in the description, then every option with the name
// of its value, and its meaning, in two columns.
class HelpText : public CLI::Formatter {
public:
    HelpText() { column_width(19); }
    std::string make_usage(const CLI::App*, std::string) const override { return ""; }
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_type_size() == 0 || option->get_type_name().empty() ? "" : " " + option->get_type_name();
    }
};

int ListCommands(const testbed::SessionOptions& options) {
    testbed::ui::SessionWithPage assembled(options);
    for (const auto& c : assembled.language().commands()) std::printf("%s\n    %s\n", c.usage.c_str(), c.help.c_str());
    std::printf("NAME [VALUE...]\n    any other line is a host console line: a variable (print or set) or a command\n");
    return 0;
}

// Everything the command line can ask for, as its options are read into it.
struct Program {
    testbed::RunOptions run;
    bool commands = false;
    testbed::CheckCommandOptions check;
    int timeoutSeconds = testbed::kDefaultProbeTimeoutSeconds;  // --timeout: the check's calls, a script's probes
    CLI::Option* checkOption = nullptr;                          // --check, counted once parsed
};

// The options of a script run: the log, the plug-ins' folder, the console and the pictures.
// Returns --render, which the window excludes.
CLI::Option* AddScriptOptions(CLI::App& app, testbed::RunOptions& run) {
    app.add_option("SCRIPT", run.scriptPath, "the console script to run")->type_name("");
    app.add_option("--log", run.logPath, "write the draw log to FILE ('-' for standard output; default: none)")
        ->type_name("FILE")
        ->check(NamesAFile());
    app.add_flag("--calls", run.callLogging,
                 "log the plug-ins' host calls from the first line on\n(a script can also say 'log calls on')");
    app.add_option("--plugins", run.session.pluginDir,
                   "folder where 'plugin load NAME' finds libNAME.so\n(default: the folder this program is in)")
        ->type_name("DIR")
        ->check(NamesAFile());
    app.add_flag("--echo", run.session.echoConsole, "print the host console's answers on standard error");
    app.add_flag("--ui-thread", run.session.uiThread,
                 "run the settings page on a UI thread of its own, as a real host does\n"
                 "(the live window always does); each UI frame is handed over whole");
    CLI::Option* render =
        app.add_option("--render", run.renderDir,
                       "render every frame headless (OpenGL through Mesa) into DIR:\n"
                       "frames/frame-NNNNN.png, animation.webp, contact-sheet.png")
            ->type_name("DIR")
            ->check(NamesAFile());
    app.add_option_function<std::string>(
           "--png-every", [&](const std::string& n) { run.capture.pngEvery = WholeNumber("--png-every", n, 0); },
           "with --render: save every Nth frame as PNG (default 1; 0: none)")
        ->type_name("N");
    app.add_flag_callback("--no-animation", [&] { run.capture.animation = false; },
                          "with --render: skip animation.webp");
    app.add_option_function<std::string>(
           "--sheet", [&](const std::string& list) { run.capture.sheetFrames = SheetFrames(list); },
           "with --render: frames for the contact sheet, e.g. 10,60,120\n(default: eight spread over the run)")
        ->type_name("LIST");
    return render;
}

// The live window's options; none goes with --render. Returns the options that need the
// window (--window or --free-play): CLI11 knows only that an option needs all of a list.
std::vector<CLI::Option*> AddWindowOptions(CLI::App& app, testbed::RunOptions& run, CLI::Option* render) {
    CLI::Option* window = app.add_flag("--window", run.window,
                                       "play the script in real time in a window: Space pauses and resumes,\n"
                                       "Right steps one frame while paused, R restarts from the top, F2 opens\n"
                                       "the settings page, Esc quits; drag to orbit the camera, wheel to zoom;\n"
                                       "a console runs host lines (a variable and its value, or a command)");
    window->excludes(render);
    return {
        app.add_option_function<std::string>(
               "--window-frames",
               [&](const std::string& n) { run.live.maxFrames = WholeNumber("--window-frames", n, 1); },
               "with --window or --free-play: quit after showing N pictures")
            ->type_name("N"),
        app.add_option("--window-screenshot", run.live.screenshot,
                       "with --window or --free-play: on quitting, save the window's last\npicture as PNG")
            ->type_name("FILE")
            ->check(NamesAFile()),
        app.add_option_function<std::string>(
               "--window-keys", [&](const std::string& list) { run.live.heldKeys = WindowKeys(list); },
               "with --window or --free-play: press keys after given pictures and hold\nthem over a "
               "stretch, e.g. 30:space,40:right,10-70:w (keys by name: w a s d q e c\nspace lshift "
               "lctrl p right r f1 f2 escape backspace 1-9)")
            ->type_name("LIST"),
    };
}

// Free play's options: the window driven by the player, on a set-up of its own or after a script.
void AddFreePlayOptions(CLI::App& app, testbed::FreePlayRequest& freePlay, CLI::Option* render, CLI::Option* script) {
    CLI::Option* on = app.add_flag("--free-play", freePlay.on,
                                   "drive the local car in the window (keyboard or gamepad), with no SCRIPT\n"
                                   "on a set-up of its own (an offline game in the box arena, the ball on\n"
                                   "the centre spot, the car at kick-off); after SCRIPT, from its world;\n"
                                   "the keys 1 to 9 play the shots (implies --window)");
    on->excludes(render);
    app.add_option("--plugin", freePlay.plugins,
                   "with --free-play and no SCRIPT: load this plug-in (by name from the\n"
                   "plug-ins' folder, or a library's path) instead of Orbwick; repeatable")
        ->check(NamesAFile())
        ->check(CLI::Validator(
            [](const std::string& plugin) {
                const testbed::MaybeRefused refused = testbed::CheckPluginWord(plugin);
                return refused ? refused->why : std::string();
            },
            ""))
        ->type_name("NAME|PATH")
        ->needs(on)
        ->excludes(script);
    app.add_option("--shots", freePlay.shotsFolder,
                   "with --free-play: your own shots, DIR/NN-name.script, on the keys after\n"
                   "the built-in ones (at most 9 shots in all)")
        ->type_name("DIR")
        ->check(NamesAFile())
        ->needs(on);
    app.add_option("--record-play", freePlay.recordPlay,
                   "with --free-play: write the play as a script to FILE when the window closes")
        ->type_name("FILE")
        ->check(NamesAFile())
        ->needs(on);
}

// The check's options (--timeout serves a script's probes too). A check runs on its own:
// nothing of a script run goes with it, so --check excludes every option added before it.
void AddCheckOptions(CLI::App& app, Program& program) {
    testbed::CheckCommandOptions& checkOptions = program.check;
    CLI::Option* check =
        app.add_option("--check", checkOptions.library,
                       "check a plug-in library as a validator does, then exit 0 (all passed)\n"
                       "or 1: load, one frame, the settings page, the host's rules (sides,\n"
                       "handles), unload; every call into the plug-in in a child process")
            ->type_name("LIBRARY")
            ->check(NamesAFile());
    const std::vector<CLI::Option*> checkOptionList = {
        app.add_option("--report", checkOptions.reportPath, "with --check: also write the checks as JSON to FILE")
            ->type_name("FILE")
            ->check(NamesAFile())
            ->needs(check),
        app.add_option_function<std::string>(
               "--level",
               [&](const std::string& n) { checkOptions.level = CheckValue(testbed::ParseCheckLevel(n)); },
               "with --check: how deep to check, 1 to " + std::to_string(testbed::kTopLevel) +
                   " (default 1); 2 adds load cycles and\nseeded worlds, 3 more of them and the page under "
                   "seeded input")
            ->type_name("N")
            ->needs(check),
        app.add_option_function<std::string>(
               "--seed", [&](const std::string& n) { checkOptions.seed = CheckValue(testbed::ParseCheckSeed(n)); },
               "with --check: the seed of the worlds and the page's input (default " +
                   std::to_string(testbed::kDefaultSeed) + ")")
            ->type_name("N")
            ->needs(check),
        app.add_option_function<std::string>(
               "--timeout",
               [&](const std::string& n) { program.timeoutSeconds = CheckValue(testbed::ParseCheckTimeout(n)); },
               "seconds each call into the plug-in may take with --check, and the\nprobe of each library a script "
               "loads (default " +
                   std::to_string(testbed::kDefaultProbeTimeoutSeconds) + ")")
            ->type_name("SECONDS"),
        app.add_option_function<std::string>(
               "--only",
               [&](const std::string& list) {
                   checkOptions.only = CheckValue(testbed::ParseCheckNames("--only", list));
               },
               "with --check: run only these checks (and what they need)")
            ->type_name("NAMES")
            ->needs(check),
        app.add_option_function<std::string>(
               "--skip",
               [&](const std::string& list) {
                   checkOptions.skip = CheckValue(testbed::ParseCheckNames("--skip", list));
               },
               "with --check: leave these checks out (printed as [skip])")
            ->type_name("NAMES")
            ->needs(check),
        app.add_option("--check-scene", checkOptions.sceneScript,
                       "with --check: set up the frame check's world with this script\n"
                       "(no 'plugin' lines) in place of the fixed scene")
            ->type_name("SCRIPT")
            ->check(NamesAFile())
            ->needs(check),
    };
    checkOptionList[4]->excludes(checkOptionList[5]);
    for (CLI::Option* option : app.get_options()) {
        const bool ofTheCheck =
            std::find(checkOptionList.begin(), checkOptionList.end(), option) != checkOptionList.end();
        if (option != check && !ofTheCheck && option->get_name() != "--help") check->excludes(option);
    }
    program.checkOption = check;
}

// A script run, headless or in the window: the script read through the input gate, held to
// the end of the run (it is claimed as the run's input while it runs). Free play without a
// script plays its own set-up, whose relative paths start at the current folder.
testbed::MaybeRefused RunScript(Program& program) {
    testbed::RunOptions& run = program.run;
    // "plugin load PATH" probes the library in a child process first, for this long at most.
    testbed::SetProbeTimeoutSeconds(program.timeoutSeconds);
    if (run.freePlay.on) {
        run.window = true;
        run.freePlay.builtInShots = testbed::BuiltInShotsFolder(ProgramFolder());
        if (run.scriptPath.empty()) {
            // A relative --plugin PATH starts at the current folder, as a script's relative
            // PATH starts at the script's.
            run.session.scriptDir = ".";
            return testbed::RunInWindow(run, "");
        }
    }
    // "plugin load PATH" in the script starts at the script's own folder.
    run.session.scriptDir = std::filesystem::path(run.scriptPath).parent_path().string();
    if (run.session.scriptDir.empty()) run.session.scriptDir = ".";
    const testbed::Checked<testbed::InputText> script = testbed::ReadRunScript(run);
    if (!script) return testbed::Said(script.refusal());
    return run.window ? testbed::RunInWindow(run, script->text) : testbed::RunHeadless(run, script->text);
}

// What the program printed on standard output (the check's lines, --commands, --help) has
// to have reached it: a closed pipe (`| head`) or a full disk is an output that cannot be
// written, said, and exit status 2 (a stopped run keeps its own status).
int WithStandardOutputWritten(int status) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    int error = errno;
    // The write that failed may lie further back; a pipe whose reader has gone says so itself.
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    if (error == 0) error = poll(&out, 1, 0) == 1 && (out.revents & POLLERR) ? EPIPE : EIO;
    std::fprintf(stderr, "testbed: standard output: cannot write: %s\n", std::strerror(error));
    return status > 2 ? status : 2;
}

int RunProgram(int argc, char** argv) {
    Program program;
    program.run.session.pluginDir = ProgramFolder();
    CLI::App app(kDescription, "testbed");
    app.footer(kExitStatus);
    app.formatter(std::make_shared<HelpText>());
    app.set_help_flag("-h,--help", "show this text and exit");
    CLI::Option* render = AddScriptOptions(app, program.run);
    const std::vector<CLI::Option*> windowOnly = AddWindowOptions(app, program.run, render);
    AddFreePlayOptions(app, program.run.freePlay, render, app.get_option("SCRIPT"));
    app.add_flag("--commands", program.commands, "list the script commands and exit");
    AddCheckOptions(app, program);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        // A bad command line, whatever CLI11 would have said.
        return testbed::Said(testbed::Refuse({}, std::string(e.what()) + " (see --help)", testbed::RefusalKind::Usage))
            .ExitStatus();
    }

    for (const CLI::Option* option : windowOnly)
        if (option->count() > 0 && !program.run.window && !program.run.freePlay.on)
            return testbed::Said(testbed::Refuse({}, option->get_name() + " requires --window (or --free-play) (see --help)",
                                                 testbed::RefusalKind::Usage))
                .ExitStatus();

    if (program.checkOption->count() > 0) {
        program.check.timeoutSeconds = program.timeoutSeconds;
        return testbed::RunCheckCommand(program.check);
    }
    if (program.commands) return ListCommands(program.run.session);
    if (program.run.scriptPath.empty() && !program.run.freePlay.on) {
        std::fputs(app.help().c_str(), stderr);
        return testbed::Refuse("SCRIPT", "no script given", testbed::RefusalKind::Usage).ExitStatus();
    }
    return testbed::ExitStatusOf(RunScript(program));
}

}  // namespace

int main(int argc, char** argv) {
    // The check's own child process: started by --check, never by a user.
    if (argc > 1 && std::string(argv[1]) == testbed::kIsolatedCheckMode) return testbed::RunIsolatedCheck(argc, argv);

    // SIGINT and SIGTERM stop a run at a whole record, and the helper processes (the check's
    // child, a library's probe) at once; a closed pipe is a failed write.
    testbed::CatchStopSignals();
    testbed::OnStopSignal(&testbed::StopHelpers);
    return WithStandardOutputWritten(RunProgram(argc, argv));
}
