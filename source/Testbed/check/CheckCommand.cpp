// `testbed --check`: the file checks and the probe in this process, which never maps the
// library; the plug-in's side (every call into its code) in a child process that reports
// over a pipe, under a watchdog restarted by each step it reports. This process alone
// prints the checks, gives the verdict and writes the report, however the child ended.
#include "CheckCommand.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "../base/StopSignal.h"
#include "../loader/ElfFileCheck.h"
#include "../loader/ElfSymbolCheck.h"
#include "../loader/HelperProcess.h"
#include "../loader/LibraryProbe.h"
#include "CheckCatalog.h"
#include "CheckChannel.h"
#include "IsolatedCheck.h"
#include "SceneScript.h"
#include "Verdict.h"

namespace testbed {

namespace {

void SkipEach(CheckList& checks, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (checks.Skips(name)) checks.Skip(name);
}

// The ELF file's checks and the probe, as ElfModule::CheckFile runs them, each left out
// where the user chose so. False when one failed.
bool RunFileChecks(const std::string& path, CheckList& checks) {
    // file, format and truncated are read in one pass and skipped together (CheckCatalog).
    if (checks.Skips("file"))
        SkipEach(checks, {"file", "format", "truncated"});
    else if (CheckElfLibraryFile(path, checks))
        return false;
    if (checks.Skips("symbols"))
        checks.Skip("symbols");
    else if (CheckElfSymbols(path, checks))
        return false;
    if (checks.Skips("probe"))
        checks.Skip("probe");
    else if (ProbeLibrary(path, checks))
        return false;
    return true;
}

std::string ThisProgram() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "testbed" : self.string();
}

// Reads the child as HelperProcess::Read does, looking at the stop signal after every piece
// the child reports. False when a signal came: the reading is left there, and the child is
// killed with its group as it is let go (~HelperProcess).
bool ReadUntilStopped(HelperProcess& child, int timeoutSeconds,
                      const std::function<void(size_t, std::string_view)>& onBytes) {
    struct Stopped {};
    try {
        child.Read(timeoutSeconds, true, [&](size_t pipe, std::string_view bytes) {
            onBytes(pipe, bytes);
            if (StopSignal()) throw Stopped{};
        });
    } catch (const Stopped&) {
        return false;
    }
    return true;
}

// Starts the plug-in's side and records what it reports; when it ended before it was done,
// the check and the call that were running fail with how it ended. Returns the check that
// was under way when a stop signal came, or nothing.
std::optional<std::string> RunPluginSide(const ValidatorOptions& options, CheckList& checks) {
    Checked<HelperProcess> child = HelperProcess::Start(
        IsolatedCheckArguments(ThisProgram(), options.library, options.level, options.seed, options.skipped,
                               options.sceneName),
        {kCheckChannelDescriptor});
    if (!child) {
        checks.Fail("open", "cannot start the check's child process: " + child.refusal().why);
        return std::nullopt;
    }
    std::string pending, running = "open", call;
    bool done = false;
    const bool read = ReadUntilStopped(*child, options.timeoutSeconds, [&](size_t, std::string_view bytes) {
        pending.append(bytes);
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::optional<ChannelMessage> message = ReadMessage(pending.substr(0, end));
            if (!message) continue;
            if (message->kind == "begin" && !message->fields.empty()) {
                running = message->fields[0];
                call.clear();
            } else if (message->kind == "call" && message->fields.size() == 2) {
                running = message->fields[0];
                call = message->fields[1];
            } else if (message->kind == "console" && !message->fields.empty()) {
                std::printf("         console: %s\n", message->fields[0].c_str());
            } else if (message->kind == "done") {
                done = true;
            } else if (std::optional<CheckResult> result = ResultOf(*message)) {
                checks.Record(std::move(*result));
                call.clear();
            }
        }
    });
    if (!read) return running;
    const HelperEnd end = child->Wait();
    if (StopSignal()) return running;
    if (done && end.kind == HelperEnd::Kind::Exited && end.status == 0) return std::nullopt;
    std::string where = call.empty() ? running : call;
    if (done) where = "after the last check, as the process ended";
    checks.Fail(running, where + ": " + PluginEndCause(end));
    return std::nullopt;
}

}  // namespace

int RunCheckCommand(const CheckCommandOptions& command) {
    const Checked<std::set<std::string>> skipped =
        ChooseChecks(CheckRunner::Elf, command.level, command.only, command.skip);
    if (!skipped) {
        std::fprintf(stderr, "testbed: %s (see --help)\n", skipped.refusal().Message().c_str());
        return 2;
    }
    ValidatorOptions options;
    options.program = "testbed --check";
    options.library = command.library;
    options.reportPath = command.reportPath;
    options.level = command.level;
    options.seed = command.seed;
    options.timeoutSeconds = command.timeoutSeconds;
    options.skipped = *skipped;
    SetProbeTimeoutSeconds(command.timeoutSeconds);
    if (!command.sceneScript.empty()) {
        // A scene that cannot be read or has a bad line is refused before anything runs.
        if (MaybeRefused bad = ReadSceneScript(command.sceneScript)) {
            std::fprintf(stderr, "testbed: %s\n", bad->Message().c_str());
            return 2;
        }
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(command.sceneScript, ec);
        options.sceneName = ec ? command.sceneScript : absolute.string();
    }

    const Checked<FileClaim> started = StartValidation(options);
    if (!started) return started.refusal().ExitStatus();

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    CheckList checks;
    checks.SetSkipped(options.skipped);
    checks.SetObserver([](const CheckResult& r) {
        PrintCheck(stdout, r);
        std::fflush(stdout);
    });
    PrintValidatorHeader(options);
    std::optional<std::string> stoppedIn;
    if (RunFileChecks(options.library, checks) && !checks.Skips("open") && !StopSignal())
        stoppedIn = RunPluginSide(options, checks);
    // A stop signal: no verdict and no report (an old one was removed as the check started).
    if (const int signal = StopSignal()) {
        const std::string where = stoppedIn                  ? "while the check '" + *stoppedIn + "' ran"
                                  : checks.results().empty() ? "before the first check"
                                                             : "after the check '" + checks.results().back().name + "'";
        const Refusal stopped = StoppedBy(signal, where);
        std::fprintf(stderr, "testbed: %s; no verdict%s\n", stopped.why.c_str(),
                     options.reportPath.empty() ? "" : ", and no report");
        return stopped.ExitStatus();
    }
    std::vector<std::string> order;
    for (const CheckInfo& c : ChecksAt(CheckRunner::Elf, options.level)) order.push_back(c.name);
    return FinishValidation(options, checks, order);
}

}  // namespace testbed
