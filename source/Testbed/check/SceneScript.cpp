// An author's scene for the frame check: a script run through a session over the validator's host.
#include "SceneScript.h"

#include "../host/Host.h"
#include "../base/InputFiles.h"
#include "../script/Script.h"
#include "../script/ScriptRun.h"
#include "../script/Session.h"

namespace testbed {

namespace {

// The script language without `plugin` lines: the check loads the one plug-in it checks.
const ScriptLanguage& SceneLanguage() {
    static const ScriptLanguage language = [] {
        ScriptLanguage scene;
        ScriptCommand plugin = *scene.Find("plugin");
        plugin.parse = [](const Words&) -> Checked<ScriptAction> {
            return Refuse({}, "the check loads the plug-in itself: a scene sets up the world, it loads no plug-in");
        };
        scene.Add(plugin);
        return scene;
    }();
    return language;
}

Checked<Script> ParseScene(const std::string& path) {
    // Claimed for the rest of the run (the check's, and its child's that stages the scene):
    // neither the report nor a `world record` line of the scene may overwrite it.
    Checked<InputText> text = ReadInputFile(path, kSceneInput);
    if (!text) return Refuse("--check-scene", text.refusal().Message(), RefusalKind::File);
    Checked<Script> script = Script::Parse(text->text, SceneLanguage());
    if (!script) {
        const Refusal& bad = script.refusal();
        const Refusal& first = bad.parts.empty() ? bad : bad.parts.front();
        return Refuse("--check-scene", path + ":" + std::to_string(first.line) + ": " + first.why,
                      RefusalKind::File);
    }
    return script;
}

}  // namespace

MaybeRefused ReadSceneScript(const std::string& path) {
    Checked<Script> script = ParseScene(path);
    if (!script) return script.refusal();
    return std::nullopt;
}

std::function<MaybeRefused(Host&)> SceneStager(const std::string& path) {
    return [path](Host& host) -> MaybeRefused {
        Checked<Script> script = ParseScene(path);
        if (!script) return script.refusal();
        Session session(SessionOptions{}, host);
        ScriptRun run(*script, session);
        run.RunToEnd();
        if (const MaybeRefused& refused = run.refusal())
            return Refuse("the scene", path + ":" + std::to_string(refused->line) + ": " + refused->why);
        return std::nullopt;
    };
}

}  // namespace testbed
