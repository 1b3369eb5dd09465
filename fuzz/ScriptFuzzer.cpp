// Fuzzes script text: parse it with the testbed's full language (settings-page commands
// included) and run it against a host with the plug-in loaded, within a frame budget.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzedPlugin.h"
#include "Testbed/script/Script.h"
#include "Testbed/ui/PageCommands.h"

namespace {

// Enough frames for markers to appear and expire; more only makes inputs slow.
constexpr int64_t kFrameBudget = 300;
// Settings-page commands run frames of their own, a few per line.
constexpr size_t kStepBudget = 200;

// `plugin load` may name only the plug-in under test: anything else would load files
// from wherever the input points.
testbed::ScriptCommand OnlyThePluginUnderTest(testbed::ScriptCommand plugin) {
    plugin.parse = [inner = plugin.parse](const std::vector<std::string>& words, std::string* error)
        -> std::optional<testbed::ScriptAction> {
        if (words.size() >= 2 && words[1] == "load" && !(words.size() == 3 && words[2] == fuzz::kPluginName)) {
            *error = "the fuzzer loads only the plug-in under test";
            return std::nullopt;
        }
        return inner(words, error);
    };
    return plugin;
}

struct ScriptRunner {
    fuzz::FuzzedPlugin& fixture = fuzz::FuzzedPlugin::Get();
    testbed::ui::SessionPage page{fixture.session()};
    testbed::ScriptLanguage language;

    ScriptRunner() {
        testbed::ui::AddPageCommands(language, page);
        language.Add(OnlyThePluginUnderTest(*language.Find("plugin")));
    }
};

bool WithinBudget(const testbed::Script& script) {
    if (script.steps().size() > kStepBudget) return false;
    int64_t frames = 0;
    for (const testbed::Script::Step& step : script.steps()) {
        frames += step.frames;
        if (frames > kFrameBudget) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptRunner& runner = *new ScriptRunner;  // kept to the end, as the fixture is
    runner.fixture.Reset();
    if (runner.page.settings().Attached()) runner.page.settings().Detach();

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<testbed::ScriptError> errors;
    auto script = testbed::Script::Parse(text, runner.language, &errors);
    if (!script || !WithinBudget(*script)) return 0;
    testbed::ScriptError error;
    script->Run(runner.fixture.session(), &error);
    return 0;
}
