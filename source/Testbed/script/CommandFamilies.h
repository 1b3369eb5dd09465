// The testbed's own command families, each in a file of its own: ScriptLanguage adds these and
// the physics family (PhysicsCommands.h); the settings page's family (ui/PageCommands.h) is
// added by whoever owns a page.
#pragma once

#include "Script.h"

namespace testbed {

// plugin load|unload|list, variable remove
void AddPluginCommands(ScriptLanguage& language);
// game, ball, car, hit, fire, camera, motion
void AddWorldCommands(ScriptLanguage& language);
// frames, step, wait, clock start
void AddClockCommands(ScriptLanguage& language);
// log calls
void AddLogCommands(ScriptLanguage& language);

// For a language that parses scripts for `session`: each `plugin load` line claims its library
// (resolved as the session will resolve it) when the script is parsed, as `world play` claims
// its trace, so that no output the run opens afterwards (the draw log) can empty a library a
// later line maps.
class Session;
void ClaimLibrariesWhenParsed(ScriptLanguage& language, const Session& session);

}  // namespace testbed
