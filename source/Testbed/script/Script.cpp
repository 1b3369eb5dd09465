// Console scripts: the command table, and parsing every line before anything runs.
#include "Script.h"

#include <algorithm>

#include "../host/ConsoleLine.h"
#include "CommandFamilies.h"
#include "PhysicsCommands.h"

namespace testbed {

// Builds the command table and turns a script's text into steps, or into one refusal that gathers
// its bad lines. Parse gives a line to the command its first word names; a line that names none
// becomes a console step. State that spans lines sits behind the table's parse scopes, which are
// begun before the first line, told a line's number before its parser runs, and ended after the
// last. Two parses over one table must therefore not overlap.
ScriptLanguage::ScriptLanguage() {
    AddPluginCommands(*this);
    AddWorldCommands(*this);
    AddClockCommands(*this);
    AddLogCommands(*this);
    AddPhysicsCommands(*this);
}

void ScriptLanguage::Add(ScriptCommand command) {
    // With usage "dodge [CAR]", a marked refusal without a reason becomes "usage: dodge [CAR]";
    // one with a reason becomes "REASON; usage: dodge [CAR]". The reworded refusal no longer
    // carries the mark, so wrapping a parser twice does not add the usage twice.
    command.parse = [parse = std::move(command.parse), usage = "usage: " + command.usage](const Words& words) {
        auto parsed = parse(words);
        if (parsed.ok() || parsed.refusal().what != kUsageMark) return parsed;
        const std::string& reason = parsed.refusal().why;
        return decltype(parsed)(Refuse({}, reason.empty() ? usage : reason + "; " + usage));
    };
    // Erasing first keeps names unique, so a replacement is found instead of the old entry.
    std::erase_if(commands_, [&](const ScriptCommand& c) { return c.name == command.name; });
    commands_.push_back(std::move(command));
}

// The pointer leads into the table's vector and holds only until the next Add.
const ScriptCommand* ScriptLanguage::Find(std::string_view name) const {
    for (const ScriptCommand& c : commands_)
        if (c.name == name) return &c;
    return nullptr;
}

Checked<Script> Script::Parse(std::string_view text, const ScriptLanguage& language) {
    Script script;
    std::vector<Refusal> found;
    for (const ParseScope& scope : language.parseScopes()) scope.begin();
    int number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        ++number;
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto bad = [&](Refusal refusal) {
            refusal.line = number;
            // A file the line names that cannot be read stays a file's refusal (exit status 2).
            if (refusal.kind != RefusalKind::File) refusal.kind = RefusalKind::Line;
            found.push_back(std::move(refusal));
        };

        const Checked<std::vector<std::string>> words = SplitConsoleLine(line);
        if (!words) {
            bad(words.refusal());
            continue;
        }
        // Blank lines and comments ('#' or '//' as the first word) do nothing.
        if (words->empty() || words->front().starts_with("//") ||
            (words->front().starts_with("#") && line.find_first_not_of(" \t") == line.find('#')))
            continue;

        // Must come before the parser, since `path begin` stores this number. Blank, comment and
        // unsplittable lines are not announced, so the numbers can jump.
        for (const ParseScope& scope : language.parseScopes()) scope.atLine(number);
        if (const ScriptCommand* command = language.Find(words->front())) {
            Checked<ScriptAction> action = command->parse(*words);
            if (!action) {
                bad(action.refusal());
                continue;
            }
            script.steps_.push_back({number, std::string(line), std::move(*action)});
        } else {
            // A host console line: checked when it runs, against what is registered then.
            std::string consoleLine(line);
            // The step owns its copy of the line, as `line` only views the caller's text.
            ScriptAction console{[consoleLine](Session& s) { return LineTask(s.host().ExecuteConsoleLine(consoleLine)); }};
            script.steps_.push_back({number, consoleLine, std::move(console)});
        }
        if (end == text.size()) break;
    }
    for (const ParseScope& scope : language.parseScopes())
        if (MaybeRefused open = scope.end()) found.push_back(std::move(*open));
    std::stable_sort(found.begin(), found.end(), [](const Refusal& a, const Refusal& b) { return a.line < b.line; });
    if (!found.empty()) {
        Refusal refusal = Refuse("script", std::to_string(found.size()) + " bad line(s); nothing was run");
        refusal.line = found.front().line;
        if (std::any_of(found.begin(), found.end(), [](const Refusal& r) { return r.kind == RefusalKind::File; }))
            refusal.kind = RefusalKind::File;
        refusal.parts = std::move(found);
        return refusal;
    }
    return script;
}

Checked<int64_t> Script::PlannedFrames() const {
    int64_t total = 0;
    // The builtin reports a sum that does not fit, where plain signed addition would be undefined.
    for (const Step& step : steps_)
        if (__builtin_add_overflow(total, step.action.frames, &total))
            return Refuse("frames", "the script's frames add up to more than a 64-bit count");
    return total;
}

}  // namespace testbed
