// The plug-in's side of `testbed --check`, in the child process the parent started.
#include "IsolatedCheck.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "../loader/ElfModule.h"
#include "../loader/HelperProcess.h"
#include "CheckChannel.h"
#include "PageInput.h"
#include "SceneScript.h"
#include "Validator.h"

namespace testbed {

namespace {

// The parent ran the file checks and the probe already: the module goes straight to opening.
class FileCheckedModule : public Module {
public:
    MaybeRefused CheckFile(const std::string&, CheckList&) override { return std::nullopt; }
    MaybeRefused Open(const std::string& path) override { return elf_.Open(path); }
    const void* Symbol(const char* name) const override { return elf_.Symbol(name); }
    ModuleMap Sections() const override { return elf_.Sections(); }
    MaybeRefused Close() override { return elf_.Close(); }
    bool StillMapped() const override { return elf_.StillMapped(); }
    std::string WhyStillMapped() const override { return elf_.WhyStillMapped(); }
    std::string Where() const override { return elf_.Where(); }

private:
    ElfModule elf_;
};

// Every message whole, straight to the pipe: nothing waits in a buffer that a crash loses.
void Send(const std::string& message) {
    size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t wrote = write(kCheckChannelDescriptor, message.data() + sent, message.size() - sent);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) std::_Exit(3);  // the parent is gone: nobody to report to
        sent += size_t(wrote);
    }
}

}  // namespace

std::vector<std::string> IsolatedCheckArguments(const std::string& program, const std::string& library, int level,
                                                uint32_t seed, const std::set<std::string>& skipped,
                                                const std::string& scene) {
    std::string names;
    for (const std::string& name : skipped) names += (names.empty() ? "" : ",") + name;
    return {program, kIsolatedCheckMode, library, std::to_string(level), std::to_string(seed),
            names.empty() ? "-" : names, scene.empty() ? "-" : scene};
}

int RunIsolatedCheck(int argc, char** argv) {
    // Before the plug-in is mapped: this process never outlives the testbed that checks it.
    DieWithParent();
    if (argc != 7) {
        std::fprintf(stderr, "testbed: %s is the check's own child process, started by --check\n", kIsolatedCheckMode);
        return 2;
    }
    ValidatorOptions options;
    options.program = "testbed --check";
    options.library = argv[2];
    options.level = std::atoi(argv[3]);
    options.seed = uint32_t(std::strtoul(argv[4], nullptr, 10));
    if (std::string(argv[5]) != "-") {
        std::stringstream names(argv[5]);
        for (std::string name; std::getline(names, name, ',');) options.skipped.insert(name);
    }
    if (std::string(argv[6]) != "-") {
        options.sceneName = argv[6];
        options.stageScene = SceneStager(argv[6]);
    }
    options.console = [](const std::string& line) { Send(ConsoleMessage(line)); };
    options.pageChecks = CheckPageUnderInput;

    CheckList checks;
    checks.SetSkipped(options.skipped);
    checks.SetObserver([](const CheckResult& r) { Send(CheckMessage(r)); });
    checks.SetProgressObserver([](const std::string& check, const std::string& call) {
        Send(call.empty() ? BeginMessage(check) : CallMessage(check, call));
    });
    RunPluginChecks([] { return std::make_unique<FileCheckedModule>(); }, options, checks);
    Send(DoneMessage());
    return 0;
}

}  // namespace testbed
