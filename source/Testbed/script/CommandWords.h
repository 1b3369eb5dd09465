// The words of testbed commands: vectors, on/off switches and car names. Shared by the
// command families.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "Script.h"

namespace testbed {

// Three numbers X Y Z starting at w[at].
Checked<Vector> ParseVector(const Words& w, size_t at);
// A position in the world, or a velocity: three numbers held to the world's bounds
// (host/WorldLimits.h), refused with the bound otherwise.
Checked<Vector> ParsePosition(const Words& w, size_t at);
Checked<Vector> ParseVelocity(const Words& w, size_t at);
// `on` reads true, `off` false (or the pair a command names); anything else nothing.
std::optional<bool> ParseSwitch(const std::string& word, const char* on, const char* off);
// Splits an optional leading car name off "[NAME] rest...": names are words that are not
// numbers and not one of the command's own keywords.
std::string TakeCarName(Words& args, std::initializer_list<const char*> keywords);

// A refused line: the reason alone (the runner adds the line's number).
inline Refusal LineRefusal(std::string why) { return Refuse({}, std::move(why)); }

// Words that fit none of the command's forms. The command table fills in "usage: " and the
// command's usage line (ScriptLanguage::Add), so each usage is written once, in the table;
// a `reason`, when given, goes first.
inline Refusal UsageRefusal(std::string reason = {}) { return Refuse(kUsageMark, std::move(reason)); }

// An action that runs no frames by itself: `run` takes the session and returns MaybeRefused;
// its task is done the moment it starts.
template <class F>
ScriptAction Act(F run) {
    return ScriptAction{[run = std::move(run)](Session& s) { return LineTask(run(s)); }, 0};
}

}  // namespace testbed
