// The live window (`testbed --window SCRIPT`): a script played in real time in a desktop
// window, the camera on the mouse, the plug-in's settings page, a status panel and a console.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../base/Refusal.h"
#include "../script/DrawLog.h"
#include "../script/Session.h"
#include "WindowInput.h"  // WindowKey, ParseWindowKey

namespace testbed {

// A set-up a player practises on: a script that puts the world into it (bound to a number key).
struct PlayShot {
    std::string name;        // the file's name without its number and extension: "ball-drop"
    std::string scriptText;  // lines that run at once, as the set-up's are
};

// Free play: the local car driven from the keyboard or a gamepad through `controls` lines.
struct FreePlayOptions {
    bool on = false;
    std::vector<PlayShot> shots;        // in the order of their keys 1 to 9
    std::filesystem::path recordPlay;   // the play written as a script (empty: not written)
};

// A physical key held by `--window-keys` from picture `from` through picture `to` (a press: one
// picture); the window reads it as the player's.
struct ScriptedKey {
    int from = 0, to = 0;
    int glfwKey = 0;
};

struct LiveWindowOptions {
    std::string scriptPath;            // for messages and the title
    std::string scriptText;            // parsed anew for every run, so a restart starts from the top
    SessionOptions session;
    DrawLogWriter* log = nullptr;      // the draw log (null: none); after a restart it goes on with the new run
    bool callLogging = false;          // log the plug-ins' host calls from the first line on
    int maxFrames = 0;                 // quit after showing this many pictures (0: when closed)
    std::filesystem::path screenshot;  // on quitting, the window's last picture as PNG (empty: none)
    // Keys as if from the keyboard, pressed after the picture with that number (counted from 1
    // over the whole session, restarts included) has been shown, and held through the last one:
    // demos and tests.
    std::vector<ScriptedKey> heldKeys;
    FreePlayOptions freePlay;
};

// Opens the window and plays the script in it until the window is closed. The script must
// already have been checked (every line parses). Nothing when every run was clean; else the
// first failure of any run, said on the console and on standard error as it came, with its
// exit status: a refused line, a plug-in's fault (after the last line, in a paused redraw, as
// a restart or quitting unloads it) or a broken rule of the host (exit 1); the draw log or the
// screenshot that cannot be written, a window that cannot open or drawing that fails (exit 2).
MaybeRefused RunLiveWindow(const LiveWindowOptions& options);

}  // namespace testbed
