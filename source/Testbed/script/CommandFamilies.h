// The testbed's command families, each in a file of its own; ScriptLanguage adds them all.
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

}  // namespace testbed
