// The one way a test builds a world to run scripts in: a testbed session whose
// `plugin load NAME` finds the plug-ins built in this tree, and a script run to its end in
// it, a refused line failing the test with its number and reason.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Testbed/script/Script.h"
#include "Testbed/script/ScriptRun.h"
#include "Testbed/script/Session.h"

namespace testworld {

// The session's options as a test gives them, with this tree's plug-in folder (for programs
// built with ORBWICK_PLUGIN_DIR) unless `options` names another.
inline testbed::SessionOptions Options(testbed::SessionOptions options = {}) {
#if defined(ORBWICK_PLUGIN_DIR)
    if (options.pluginDir.empty()) options.pluginDir = ORBWICK_PLUGIN_DIR;
#endif
    return options;
}

// A fresh world: a new host, no plug-in loaded, the clock at its start.
inline std::unique_ptr<testbed::Session> NewSession(testbed::SessionOptions options = {}) {
    return std::make_unique<testbed::Session>(Options(std::move(options)));
}

// Parses `script` and runs it to its end in `session`. A line that does not parse, or one
// refused as it runs, fails the calling test with its number and reason; returns whether
// every line ran.
inline bool RunScript(const testbed::ScriptLanguage& language, testbed::Session& session, const std::string& script) {
    auto parsed = testbed::Script::Parse(script, language);
    if (!parsed) {
        const testbed::Refusal& first = parsed.refusal().parts.front();
        ADD_FAILURE() << "line " << first.line << ": " << first.why;
        return false;
    }
    const testbed::MaybeRefused refused = testbed::RunToEnd(*parsed, session);
    if (refused) {
        ADD_FAILURE() << "line " << refused->line << ": " << refused->why;
        return false;
    }
    return true;
}

}  // namespace testworld
