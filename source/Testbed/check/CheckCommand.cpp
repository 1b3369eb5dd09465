// `testbed --check`: the file checks and the probe in this process, which never maps the
// library; the plug-in's side (every call into its code) in a child process that reports
// over a pipe. The watchdog is this process's: each call the child announces gets the
// per-call time from its start, and the whole check has a deadline. This process alone
// prints the checks, gives the verdict and writes the report, however the child ended and
// whatever came over the pipe.
#include "CheckCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "../base/Numbers.h"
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

// The whole check's limit, counted from its start.
struct CheckLimit {
    int seconds = kDefaultCheckLimitSeconds;
    std::chrono::steady_clock::time_point deadline;
};

std::string LimitCause(const CheckLimit& limit) { return "the check ran past " + std::to_string(limit.seconds) + " s"; }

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

// A line of the channel as a message may quote it: at most 60 bytes of it, a tab as \t and
// any other control byte as \xNN, so that what a plug-in wrote cannot steer the terminal.
std::string Quoted(std::string_view line) {
    std::string quoted = "'";
    for (const char c : line.substr(0, 60)) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\t') {
            quoted += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + (line.size() > 60 ? "...'" : "'");
}

// What the plug-in's side reports, taken in as it comes. Only what the child can honestly
// say is taken: well-formed messages about checks of this level, each result once, nothing
// after `done`; anything else breaks the channel (Take says why), and the check ends.
class PluginSideReport {
public:
    PluginSideReport(const std::vector<std::string>& order, CheckList& checks, HelperProcess& child)
        : order_(order), checks_(checks), child_(child) {}

    // Why `line` breaks the channel, or an empty text once it is taken in.
    std::string Take(std::string_view line) {
        if (done_) return Quoted(line) + " after the child said it was done";
        const std::optional<ChannelMessage> message = ReadMessage(line);
        if (!message) return Quoted(line) + " is no message of the check";
        const std::string& kind = message->kind;
        if (kind == "console") {
            std::printf("         console: %s\n", message->fields[0].c_str());
            return "";
        }
        if (kind == "done") {
            done_ = true;
            return "";
        }
        const std::string& name = message->fields[0];
        if (std::find(order_.begin(), order_.end(), name) == order_.end())
            return Quoted(line) + " names no check of this level";
        // A step may be announced under a check that has its result (the work after it), but
        // no check begins or reports twice.
        if (kind != "call" && checks_.Has(name)) return Quoted(line) + ": '" + name + "' reported already";
        if (kind == "check") {
            std::optional<CheckResult> result = ResultOf(*message);
            if (!result) return Quoted(line) + " is no result of a check";
            checks_.Record(std::move(*result));
            call_.clear();
            return "";
        }
        // A new step: its own time starts now, whatever came before it.
        running_ = name;
        call_ = kind == "call" ? message->fields[1] : "";
        child_.RestartCall();
        return "";
    }

    // After the child ended: when it did not run every check of the level to its result, the
    // check that was due fails, with where the child was and how it ended.
    void Close(const HelperEnd& end, const std::set<std::string>& skipped) {
        const bool endedWell = done_ && end.kind == HelperEnd::Kind::Exited && end.status == 0;
        if (endedWell && checks_.failed()) return;  // the checks after a failure do not run
        std::string due = checks_.Has(running_) ? "" : running_;
        for (size_t i = 0; due.empty() && i < order_.size(); ++i)
            if (!checks_.Has(order_[i]) && !skipped.count(order_[i])) due = order_[i];
        if (due.empty() && endedWell) return;
        if (due.empty()) {
            // Every check reported, and then the child ended badly: the last one is overturned.
            checks_.Overturn(running_, (call_.empty() ? "" : call_ + ": ") + PluginEndCause(end) +
                                           (done_ ? ", after the last check" : ", before it said it was done"));
            return;
        }
        const std::string where = due == running_ && !call_.empty() ? call_ : due;
        if (!endedWell) {
            checks_.Fail(due, where + ": " + PluginEndCause(end) + (done_ ? ", after it said it was done" : ""));
            return;
        }
        checks_.Fail(due, where + ": the check's child said it was done and ended with status 0, but this check "
                                  "never reported (a plug-in that wrote on the check's channel?)");
    }

    // The check under way, as the child last said.
    const std::string& running() const { return running_; }

private:
    const std::vector<std::string>& order_;
    CheckList& checks_;
    HelperProcess& child_;
    std::string running_ = "open";
    std::string call_;
    bool done_ = false;
};

// Starts the plug-in's side and records what it reports, under the watchdog of each call
// and the whole check's deadline; when it ended before it was done, or its channel broke, the
// check that was due fails with the call and how it ended. Returns the check that was under
// way when a stop signal came (the signal's handler has stopped the child), or nothing.
std::optional<std::string> RunPluginSide(const ValidatorOptions& options, const std::vector<std::string>& order,
                                         const CheckLimit& limit, CheckList& checks) {
    Checked<HelperProcess> child = HelperProcess::Start(
        IsolatedCheckArguments(ThisProgram(), options.library, options.level, options.seed, options.skipped,
                               options.sceneName),
        {kCheckChannelDescriptor});
    if (!child) {
        checks.Fail("open", "cannot start the check's child process: " + child.refusal().why);
        return std::nullopt;
    }
    child->SetDeadline(limit.deadline, LimitCause(limit));
    PluginSideReport report(order, checks, *child);
    ChannelLines lines;
    child->Read(options.timeoutSeconds, [&](size_t, std::string_view bytes) {
        const std::string broken = lines.Feed(bytes, [&](std::string_view line) { return report.Take(line); });
        if (!broken.empty()) child->Stop("the check's channel broke: " + broken);
    });
    const HelperEnd end = child->Wait();
    if (StopSignal()) return report.running();
    report.Close(end, options.skipped);
    return std::nullopt;
}

// The whole check's limit: kDefaultCheckLimitSeconds, or what the environment variable says.
Checked<int> CheckLimitSeconds() {
    const char* said = std::getenv(kCheckLimitVariable);
    if (!said) return kDefaultCheckLimitSeconds;
    const Checked<int64_t> seconds = ParseInteger(said, 1, 86400);
    if (!seconds)
        return Refuse(kCheckLimitVariable, std::string("takes a whole number of seconds from 1 to 86400, not '") +
                                               said + "'", RefusalKind::Usage);
    return int(*seconds);
}

}  // namespace

int RunCheckCommand(const CheckCommandOptions& command) {
    const Checked<int> limitSeconds = CheckLimitSeconds();
    if (!limitSeconds) {
        std::fprintf(stderr, "testbed: %s\n", limitSeconds.refusal().Message().c_str());
        return 2;
    }
    const CheckLimit limit{*limitSeconds, std::chrono::steady_clock::now() + std::chrono::seconds(*limitSeconds)};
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
    SetProbeDeadline(limit.deadline, LimitCause(limit));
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
    std::vector<std::string> order;
    for (const CheckInfo& c : ChecksAt(CheckRunner::Elf, options.level)) order.push_back(c.name);
    std::optional<std::string> stoppedIn;
    if (RunFileChecks(options.library, checks) && !checks.Skips("open") && !StopSignal())
        stoppedIn = RunPluginSide(options, order, limit, checks);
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
    return FinishValidation(options, checks, order);
}

}  // namespace testbed
