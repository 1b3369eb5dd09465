// The plug-in family: loading, unloading and listing plug-ins, and taking variables off the host.
#include "CommandFamilies.h"
#include "CommandWords.h"
#include "../base/InputFiles.h"
#include "DrawLog.h"

namespace testbed {

namespace {

// Turns the words of a `plugin` or `variable` line into an action on the session's loader and
// host. The parsers check only the form of the line; whether a library loads, or a name is known,
// is settled when the action runs, so earlier lines of the script can change the answer.
// ClaimLibrariesWhenParsed later wraps the `plugin` parser already in the table, so
// AddPluginCommands has to come before it.
Checked<ScriptAction> ParsePlugin(const Words& w) {
    if (w.size() == 3 && w[1] == "load") {
        const std::string target = w[2];
        return Act([target](Session& s) -> MaybeRefused {
            const std::string path = s.ResolvePluginPath(target);
            auto loaded = s.loader().Load(path);
            if (!loaded) {
                // Stays empty for a path, or for a name refused for another reason than "file";
                // the loader's message then stands alone.
                std::string hint;
                // A name not found: the library is most likely built somewhere else.
                if (Session::IsPluginName(target) && loaded.refusal().what == "file")
                    hint = "; to load it by name, start the testbed with --plugins DIR (the folder that holds lib" +
                           target + ".so), or give the library's path";
                return LineRefusal("cannot load '" + path + "': " + loaded.refusal().Message() + hint);
            }
            const LoadedPlugin* p = *loaded;
            // The JSON is joined by hand, so each text goes through JsonString, which supplies the
            // quotes around it.
            s.Record("loaded", "{\"name\":" + JsonString(p->name) + ",\"display_name\":" +
                                   JsonString(p->displayName) + ",\"version\":" + JsonString(p->version) + "}");
            return {};
        });
    }
    if (w.size() == 3 && w[1] == "unload") {
        const std::string name = w[2];
        return Act([name](Session& s) -> MaybeRefused {
            if (auto refused = s.loader().Unload(name)) return LineRefusal(refused->Message());
            s.Record("unloaded", JsonString(name));
            return {};
        });
    }
    if (w.size() == 2 && w[1] == "list") {
        return Act([](Session& s) -> MaybeRefused {
            for (const auto& p : s.loader().plugins()) {
                s.host().Print("plugin " + p->name + " (" + p->displayName + " " + p->version + ")");
                for (const Registration& r : s.host().RegistrationsOf(p->pluginId)) {
                    std::string line = "  " + std::string(RegistrationKindName(r.kind));
                    if (!r.name.empty()) line += " " + r.name;
                    if (r.kind == Registration::Kind::Variable) {
                        // The value is looked up by name at this moment; when the host holds no
                        // such variable, the line ends after the name.
                        if (const Variable* v = s.host().variables().Find(r.name)) {
                            line += " = " + v->text + " (default " + v->defaultText;
                            if (v->hasMin) line += ", min " + FloatText(v->min);
                            if (v->hasMax) line += ", max " + FloatText(v->max);
                            line += ") \"" + v->description + "\"";
                        }
                    }
                    s.host().Print(line);
                }
                // Shown only when there are any: a plug-in that keeps the host's rules lists
                // exactly what it registered.
                if (const size_t broken = s.host().ViolationCountOf(p->pluginId); broken > 0) {
                    // Only the side violations are counted; the handle figure is the remainder, so
                    // 5 violations with 2 of kind Side print as "violations 5 (side 2, handle 3)".
                    // A further kind would be shown as handle. The subtraction is unsigned and
                    // relies on `broken` covering at least the Side entries found here.
                    size_t bySide = 0;
                    for (const Violation& v : s.host().Violations())
                        bySide += v.pluginId == p->pluginId && v.kind == Violation::Kind::Side;
                    s.host().Print("  violations " + std::to_string(broken) + " (side " + std::to_string(bySide) +
                                   ", handle " + std::to_string(broken - bySide) + ")");
                }
            }
            return {};
        });
    }
    return UsageRefusal();
}

Checked<ScriptAction> ParseVariableRemove(const Words& w) {
    if (w.size() != 3 || w[1] != "remove") return UsageRefusal();
    const std::string name = w[2];
    return Act([name](Session& s) -> MaybeRefused {
        if (!s.host().variables().Remove(name)) return LineRefusal("there is no variable named '" + name + "'");
        return {};
    });
}

}  // namespace

void AddPluginCommands(ScriptLanguage& language) {
    language.Add({"plugin", "plugin load NAME|PATH | plugin unload NAME | plugin list",
                  "load a plug-in library through the loader (NAME means libNAME.so beside the testbed or in "
                  "--plugins DIR; a relative PATH starts at the script's folder), unload it, or list what each "
                  "plug-in registered",
                  ParsePlugin});
    language.Add({"variable", "variable remove NAME", "take a console variable off the host", ParseVariableRemove});
}

// The new parser keeps a reference to the session, so the session must live as long as this table
// is used for parsing. Without a `plugin` command in the table nothing changes.
void ClaimLibrariesWhenParsed(ScriptLanguage& language, const Session& session) {
    const ScriptCommand* found = language.Find("plugin");
    if (!found) return;
    // A copy is needed: the Add below erases the entry of this name, which is what `found` points
    // to.
    ScriptCommand plugin = *found;
    plugin.parse = [inner = plugin.parse, &session](const Words& w) -> Checked<ScriptAction> {
        // The wrapped parser goes first, so a line it refuses opens no file, and `unload` and
        // `list` pass through unchanged.
        Checked<ScriptAction> action = inner(w);
        if (!action || w.size() != 3 || w[1] != "load") return action;
        // A library that is not there yet, or no file, is refused when its line runs, in the
        // loader's words; one that is there is claimed for as long as the script lives.
        const Checked<InputFile> library = OpenInputFile(session.ResolvePluginPath(w[2]), kLoadedLibraryInput);
        if (!library) return action;
        // The claim is captured beside the old action and never used in the body: holding it is
        // its whole purpose. It is released when the last copy of this action goes.
        action->run = [run = std::move(action->run), claim = library->claim()](Session& s) { return run(s); };
        return action;
    };
    language.Add(std::move(plugin));
}

}  // namespace testbed

