// The "worlds" check: frames over worlds made from a seed — the ball and cars at random
// places, random touches, random flip and wheel states, hostile hit parameter blocks —
// checked for faults, the host's rules and what the plug-in draws.
#pragma once

#include "../loader/Lifecycle.h"
#include "Validator.h"

namespace testbed {

// Worlds per level: 25 at level 2, 250 at the top level, each run for 3 frames. A failure
// names the seed, the world and the frame, so that `--seed` repeats it exactly.
void CheckSeededWorlds(Host& host, const LoadedPlugin& loaded, const ValidatorOptions& options, CheckList& checks);

}  // namespace testbed
