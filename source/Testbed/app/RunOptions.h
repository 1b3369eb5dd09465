// What one run of the testbed program was asked to do, as read from its command line.
#pragma once

#include <string>
#include <vector>

#include "../script/Session.h"
#include "FrameCapture.h"
#include "../window/LiveWindow.h"

namespace testbed {

// Free play as the command line asks for it (--free-play and the options that go with it).
struct FreePlayRequest {
    bool on = false;                   // --free-play: the window, driven by the player
    std::vector<std::string> plugins;  // --plugin NAME|PATH, loaded by the set-up (none: Orbwick)
    std::string shotsFolder;           // --shots DIR: the user's own shots, after the built-in ones
    std::string builtInShots;          // the built-in shots' folder (empty: none)
    std::string recordPlay;            // --record-play FILE: the play written as a script (empty: none)
};

struct RunOptions {
    std::string scriptPath;          // the script to run; empty with free play: its own set-up
    std::string logPath;             // the draw log: empty for none, "-" for standard output
    bool callLogging = false;        // log the plug-ins' host calls from the first line on
    SessionOptions session;          // where plug-ins are found, console echo
    std::string renderDir;           // headless pictures into this folder; empty: none
    CaptureOptions capture;          // with renderDir: which pictures
    bool window = false;             // play the script in the live window instead
    LiveWindowOptions live;          // with window: frames to show, screenshot, scripted keys
    FreePlayRequest freePlay;        // free play in the window (implies window)
};

}  // namespace testbed
