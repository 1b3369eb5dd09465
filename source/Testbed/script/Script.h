// Console scripts: a list of host console lines and testbed commands, parsed whole before
// anything runs, then run line by line against a session.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../host/Numbers.h"
#include "Session.h"

namespace testbed {

struct ScriptError {
    int line = 0;  // 1-based
    std::string reason;
};

// What a parsed line does when run; false (with the reason) refuses the line.
using ScriptAction = std::function<bool(Session& session, std::string* error)>;

// A testbed command: its first word, a usage line for help and errors, and a parser
// that checks the words and returns the action (or nullopt with the reason).
struct ScriptCommand {
    std::string name;
    std::string usage;
    std::string help;
    std::function<std::optional<ScriptAction>(const std::vector<std::string>& words, std::string* error)>
        parse;
};

// State of commands whose meaning spans lines (a path and its keys): started before each
// parse, told each line's number, and asked after the last line for anything left open.
struct ParseScope {
    std::function<void()> begin;
    std::function<void(int line)> atLine;
    std::function<std::optional<ScriptError>()> end;
};

class ScriptLanguage {
public:
    // The world, plug-in, clock, camera and log commands.
    ScriptLanguage();
    // Adds a command (for example the settings-page commands of the UI room).
    void Add(ScriptCommand command);
    const ScriptCommand* Find(std::string_view name) const;
    const std::vector<ScriptCommand>& commands() const { return commands_; }
    void AddParseScope(ParseScope scope) { scopes_.push_back(std::move(scope)); }
    const std::vector<ParseScope>& parseScopes() const { return scopes_; }

private:
    std::vector<ScriptCommand> commands_;
    std::vector<ParseScope> scopes_;
};

class Script {
public:
    struct Step {
        int line;
        std::string text;
        ScriptAction action;
        int frames = 0;  // frames the line runs, for progress displays
    };

    // Parses every line; on any bad line returns nullopt and lists every bad line.
    // A line whose first word is no testbed command is a host console line.
    static std::optional<Script> Parse(std::string_view text, const ScriptLanguage& language,
                                       std::vector<ScriptError>* errors);

    // Runs the lines in order and stops at the first refused one.
    bool Run(Session& session, ScriptError* error) const;

    const std::vector<Step>& steps() const { return steps_; }
    // How many frames the whole script runs.
    int PlannedFrames() const;

private:
    std::vector<Step> steps_;
};

}  // namespace testbed
