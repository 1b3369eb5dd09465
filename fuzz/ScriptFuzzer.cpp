// Fuzzes script text: parse it with the testbed's full language (settings-page commands
// included) and run it against a host with the plug-in loaded, within a frame budget.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzedPlugin.h"
#include "Testbed/script/Script.h"
#include "Testbed/script/ScriptRun.h"
#include "Testbed/ui/PageCommands.h"

namespace {

// Enough frames for markers to appear and expire; more only makes inputs slow.
constexpr int64_t kFrameBudget = 300;
// Settings-page commands run frames of their own, a few per line.
constexpr size_t kStepBudget = 200;

// Fuzzed lines never reach files outside the run: `plugin load` may name only the plug-in
// under test, and the world's trace files are neither written nor read. Such lines are
// refused when the script is parsed.
bool ReachesFiles(const testbed::Words& words) {
    if (words.size() < 2) return false;
    if (words[0] == "plugin" && words[1] == "load")
        return !(words.size() == 3 && words[2] == fuzz::kPluginName);
    if (words[0] == "world" && words[1] == "record") return !(words.size() == 3 && words[2] == "off");
    return words[0] == "world" && words[1] == "play";
}

testbed::ScriptCommand KeptFromFiles(testbed::ScriptCommand command) {
    command.parse = [inner = command.parse](const testbed::Words& words)
        -> testbed::Checked<testbed::ScriptAction> {
        if (ReachesFiles(words))
            return testbed::Refuse({}, "the fuzzer reads and writes no files but the plug-in under test");
        return inner(words);
    };
    return command;
}

struct ScriptRunner {
    fuzz::FuzzedPlugin& fixture = fuzz::FuzzedPlugin::Get();
    testbed::ui::SessionPage page{fixture.session()};
    testbed::ScriptLanguage language;

    ScriptRunner() {
        testbed::ui::AddPageCommands(language, page);
        for (const char* name : {"plugin", "world"})
            if (const testbed::ScriptCommand* command = language.Find(name))
                language.Add(KeptFromFiles(*command));
    }
};

bool WithinBudget(const testbed::Script& script) {
    if (script.steps().size() > kStepBudget) return false;
    int64_t frames = 0;
    for (const testbed::Script::Step& step : script.steps()) {
        if (step.action.frames > kFrameBudget - frames) return false;
        frames += step.action.frames;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptRunner& runner = *new ScriptRunner;  // kept to the end, as the fixture is
    runner.fixture.Reset();
    if (runner.page.settings().Attached()) runner.page.settings().Detach();

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto script = testbed::Script::Parse(text, runner.language);
    if (!script || !WithinBudget(*script)) return 0;
    (void)testbed::RunToEnd(*script, runner.fixture.session());
    return 0;
}
