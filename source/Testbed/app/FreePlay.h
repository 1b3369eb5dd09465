// Free play in the live window: the set-up the program writes when no script is given, and
// the shots (scripts that put the world into a practice position) bound to the keys 1 to 9.
#pragma once

#include <string>
#include <vector>

#include "../base/Refusal.h"
#include "../ui/SessionWithPage.h"
#include "../window/LiveWindow.h"

namespace testbed {

// The name free play's own set-up goes by in messages, where a script's path would stand.
inline constexpr const char* kFreePlaySetUpName = "free play";

// The most shots there are keys for (1 to 9).
inline constexpr size_t kMostShots = 9;

// The set-up of `testbed --free-play` without a script: a `plugin load` line for each of
// `plugins` (NAME or PATH, resolved as a script's line is; none: Orbwick from the plug-ins'
// folder), an offline game in the box arena, the ball on the centre spot, the local car on
// its kick-off spot facing +Y with a third of its boost, physics on, and the chase camera
// when the session's language knows it.
std::string FreePlaySetUp(const ui::SessionWithPage& assembled, const std::vector<std::string>& plugins);

// Why a --plugin value cannot stand in a script line (a double quote or a line break), or
// nothing when it can.
MaybeRefused CheckPluginWord(const std::string& nameOrPath);

// Where the built-in shots are: the kit's share folder beside an installed program
// (`programFolder`/../share/orbwick-testbed/shots), else this source tree's scenarios/shots.
std::string BuiltInShotsFolder(const std::string& programFolder);

// The shots of free play: the scripts named NN-name.script in `builtInFolder` (none when it is
// not there), then in `userFolder` (--shots DIR; empty for none), each folder in file-name
// order. Each is read through the input gate and parsed in `assembled`'s language; refused when the user
// folder is no folder or a script there is misnamed (exit 2), when a shot cannot be read (exit
// 2), when a line does not parse (each bad line printed as "FILE:LINE: reason", exit 1), or
// when there are more than kMostShots in all (exit 1). Every refusal has been said on standard
// error by then.
Checked<std::vector<PlayShot>> ReadShots(const ui::SessionWithPage& assembled, const std::string& builtInFolder,
                                         const std::string& userFolder);

}  // namespace testbed
