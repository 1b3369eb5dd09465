// Console scripts: a list of host console lines and testbed commands, parsed whole before
// anything runs; the command table every line goes through.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../base/Numbers.h"
#include "../base/Refusal.h"
#include "FrameTask.h"
#include "Session.h"

namespace testbed {

using Words = std::vector<std::string>;

// A line's work as it runs: its frames, each followed by `co_await EndOfFrame{}` (where a
// cursor stepping frame by frame stops), and at its end nothing back when it was done, or the
// refusal. Work that runs no frames is a task done at once (see Act in CommandWords.h).
using LineTask = FrameTask<MaybeRefused>;

// What a parsed line does when it runs.
struct ScriptAction {
    std::function<LineTask(Session& session)> run;
    int64_t frames = 0;  // game frames the line runs by itself, for progress and frame plans
};

// A testbed command: its first word, a usage line for help and errors, a sentence of help,
// and a parser that checks the words and returns the action, or the refusal. The usage is
// the only text of its forms: `--commands`, refusals and the documentation follow it.
struct ScriptCommand {
    std::string name;
    std::string usage;
    std::string help;
    std::function<Checked<ScriptAction>(const Words& words)> parse;
};

// State of commands whose meaning spans lines (a path and its keys): started before each
// parse, told each line's number, and asked after the last line for anything left open.
struct ParseScope {
    std::function<void()> begin;
    std::function<void(int line)> atLine;
    std::function<MaybeRefused()> end;  // the refusal carries the line it names
};

// What a parser refuses with when the words fit none of its command's forms (UsageRefusal in
// CommandWords.h): the table puts the command's usage line in its place.
inline constexpr const char* kUsageMark = "usage";

// The table of testbed commands. Every line whose first word names one goes through its
// parser; every other line is a host console line.
class ScriptLanguage {
public:
    // The plug-in, world, clock, log and physics families.
    ScriptLanguage();
    // Adds (or replaces) a command, e.g. the settings-page family of the UI room. A usage
    // refusal from its parser comes back as "usage: " and the command's usage line.
    void Add(ScriptCommand command);
    const ScriptCommand* Find(std::string_view name) const;
    const std::vector<ScriptCommand>& commands() const { return commands_; }
    void AddParseScope(ParseScope scope) { scopes_.push_back(std::move(scope)); }
    const std::vector<ParseScope>& parseScopes() const { return scopes_; }
    // For a run that makes pictures: the largest side its renderer can make, so that a
    // `camera size` beyond it is refused with its line before anything runs (0: no pictures,
    // no limit but the command's own).
    void SetLargestPicture(int side) { *largestPicture_ = side; }
    std::shared_ptr<const int> largestPicture() const { return largestPicture_; }

private:
    std::vector<ScriptCommand> commands_;
    std::vector<ParseScope> scopes_;
    std::shared_ptr<int> largestPicture_ = std::make_shared<int>(0);
};

// A refused script line: the line's number is in the refusal.
using ScriptError = Refusal;

class Script {
public:
    struct Step {
        int line;           // 1-based
        std::string text;
        ScriptAction action;
    };

    // Parses every line. When lines are bad, the refusal gathers them all in its parts, each
    // with its number and reason.
    static Checked<Script> Parse(std::string_view text, const ScriptLanguage& language);

    const std::vector<Step>& steps() const { return steps_; }
    // How many frames the lines run by themselves (page commands' own frames not counted),
    // or a refusal when the sum leaves the 64-bit range.
    Checked<int64_t> PlannedFrames() const;

private:
    std::vector<Step> steps_;
};

}  // namespace testbed
