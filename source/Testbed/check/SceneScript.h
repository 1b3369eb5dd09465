// A scene of the author's own for the `frame` check (`testbed --check LIBRARY --check-scene
// SCRIPT`): a testbed script that sets up the world (game state, ball, cars, touches, the
// camera, the plug-in's variables, frames) in place of the fixed scene. The check loads the
// plug-in itself, so the script's `plugin` lines are refused. Its lines run through a session
// over the validator's host, after the plug-in has loaded; then the check runs one frame and
// judges what the plug-in drew.
#pragma once

#include <functional>
#include <string>

#include "../base/Refusal.h"

namespace testbed {

class Host;

// Reads and parses the scene script. Refused (to be reported with exit status 2) when the
// file cannot be read or a line is bad: "scene.script:3: reason".
MaybeRefused ReadSceneScript(const std::string& path);

// The stager the validator calls in place of the fixed scene's, for a script that parsed.
std::function<MaybeRefused(Host&)> SceneStager(const std::string& path);

}  // namespace testbed
