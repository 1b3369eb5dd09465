// The validator's fixed scene, defined once: an offline game with the ball and one touch
// below the ring, seen from the side. The validator (`testbed --check`, the Windows loader)
// stages it in code; scenarios/windows-frame.script, whose draw log is the Linux reference
// for the Windows loader's frame, is the same scene as a script (CheckSceneScript, held to
// that file by a test).
#pragma once

#include <string>

#include "../host/Host.h"

namespace testbed {

struct CheckScene {
    static constexpr Vector ball{0.0f, 0.0f, 300.0f};
    static constexpr Vector localCar{0.0f, -400.0f, 17.0f};
    static constexpr Vector cameraAt{-900.0f, -250.0f, 420.0f};
    static constexpr Vector cameraLook{0.0f, 0.0f, 250.0f};
    static constexpr Vector touch{0.0f, -60.0f, 215.0f};  // the local car's hit: the correct-touch colour
};

// Puts the scene into the host's world and camera and fires its touch, as the script's
// lines do before its frame.
void StageCheckScene(Host& host);

// The scene as script lines, one a line, from loading the plug-in named `plugin` to the
// one frame that draws it: the command lines of scenarios/windows-frame.script.
std::string CheckSceneScript(const std::string& plugin = "Orbwick");

}  // namespace testbed
