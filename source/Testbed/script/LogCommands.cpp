// The log family: what the draw log holds besides the canvas calls.
#include "CommandFamilies.h"
#include "CommandWords.h"

namespace testbed {

namespace {

Checked<ScriptAction> ParseLog(const Words& w) {
    if (w.size() == 3 && w[1] == "calls") {
        if (auto on = ParseSwitch(w[2], "on", "off"))
            return Act([on = *on](Session& s) -> MaybeRefused {
                s.host().journal().setCallLogging(on);
                return {};
            });
    }
    return UsageRefusal();
}

}  // namespace

void AddLogCommands(ScriptLanguage& language) {
    language.Add({"log", "log calls on|off", "interleave the plug-ins' host calls in the draw log", ParseLog});
}

}  // namespace testbed
