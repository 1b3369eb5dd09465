// Probes a library in a helper process (testbed-probe), started as every helper is
// (HelperProcess.h).
#include "LibraryProbe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "HelperProcess.h"

namespace testbed {

namespace {

// A file as it was when its probe passed: a changed file is probed again.
using ProbedVersion = std::tuple<dev_t, ino_t, off_t, time_t, long>;

std::mutex g_passedMutex;
std::set<ProbedVersion> g_passed;

std::optional<ProbedVersion> VersionOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return ProbedVersion{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// The first line the helper wrote on its standard error, if any: the dynamic linker's words.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > 200) line = line.substr(0, 200) + "...";
    return line;
}

std::atomic<int> g_probeTimeoutSeconds{kDefaultProbeTimeoutSeconds};
std::mutex g_deadlineMutex;
std::chrono::steady_clock::time_point g_deadline = std::chrono::steady_clock::time_point::max();
std::string g_deadlineCause;

}  // namespace

void SetProbeTimeoutSeconds(int seconds) { g_probeTimeoutSeconds = seconds; }
int ProbeTimeoutSeconds() { return g_probeTimeoutSeconds; }

void SetProbeDeadline(std::chrono::steady_clock::time_point deadline, std::string cause) {
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    g_deadline = deadline;
    g_deadlineCause = std::move(cause);
}

std::string ProbeProgramPath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = self.parent_path() / "testbed-probe";
        if (access(beside.c_str(), X_OK) == 0) return beside.string();
    }
    return TESTBED_PROBE_BUILT_AT;
}

MaybeRefused ProbeLibrary(const std::string& path, CheckList& checks) {
    checks.Begin("probe");
    const std::optional<ProbedVersion> version = VersionOf(path);
    if (version) {
        std::lock_guard<std::mutex> lock(g_passedMutex);
        if (g_passed.count(*version)) {
            checks.Pass("probe", "this file passed its probe before, unchanged since");
            return std::nullopt;
        }
    }

    const std::string program = ProbeProgramPath();
    Checked<HelperProcess> helper = HelperProcess::Start({program, path}, {STDOUT_FILENO, STDERR_FILENO});
    if (!helper) return checks.Fail("probe", "cannot start the probe program: " + helper.refusal().why);
    {
        std::lock_guard<std::mutex> lock(g_deadlineMutex);
        helper->SetDeadline(g_deadline, g_deadlineCause);
    }

    // Read both pipes until the helper ended, or the time is up: a library that closes the
    // pipes and hangs is killed as one that hangs.
    std::string said, complained;
    const auto started = std::chrono::steady_clock::now();
    const int timeoutSeconds = ProbeTimeoutSeconds();
    helper->Read(timeoutSeconds, [&](size_t pipe, std::string_view bytes) {
        std::string& into = pipe == 0 ? said : complained;
        if (into.size() < 4096) into.append(bytes);
    });
    const HelperEnd end = helper->Wait();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();

    // A plug-in's static initialisers are its code: their end reads as any plug-in call's does.
    if (end.kind == HelperEnd::Kind::TimedOut)
        return checks.Fail("probe", "loading it in the helper process: " + PluginEndCause(end) +
                                        " (a static initialiser may hang); it was killed");
    if (end.kind == HelperEnd::Kind::Signaled)
        return checks.Fail("probe", "loading it in the helper process: " + PluginEndCause(end));
    const std::string firstComplaint = FirstLine(complained);
    if (end.status == kProbeRefusedStatus && said.rfind(kProbeRefused, 0) == 0) {
        // The loader's words whole (the helper's answer is at most 4 KiB): they may carry a
        // demangled symbol and the fix.
        const std::string reason = said.substr(kProbeRefused.size());
        return checks.Fail("probe", "the system loader cannot map it: " + reason.substr(0, reason.find('\n')));
    }
    if (end.status != 0 || said.rfind("probe: ", 0) != 0)
        return checks.Fail("probe", "loading it in the helper process: " + PluginEndCause(end) +
                                        " without answering" +
                                        (firstComplaint.empty() ? "" : ": " + firstComplaint));

    if (version) {
        std::lock_guard<std::mutex> lock(g_passedMutex);
        g_passed.insert(*version);
    }
    std::string answerLine = said.substr(7);
    while (!answerLine.empty() && answerLine.back() == '\n') answerLine.pop_back();
    checks.Pass("probe", "a helper process mapped it and read its record in " + std::to_string(took) +
                             " ms (" + answerLine + ")");
    return std::nullopt;
}

}  // namespace testbed
