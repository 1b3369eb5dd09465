// What one run of the testbed program was asked to do, as read from its command line.
#pragma once

#include <string>

#include "../script/Session.h"
#include "FrameCapture.h"
#include "../window/LiveWindow.h"

namespace testbed {

struct RunOptions {
    std::string scriptPath;          // the script to run
    std::string logPath;             // the draw log: empty for none, "-" for standard output
    bool callLogging = false;        // log the plug-ins' host calls from the first line on
    SessionOptions session;          // where plug-ins are found, console echo
    std::string renderDir;           // headless pictures into this folder; empty: none
    CaptureOptions capture;          // with renderDir: which pictures
    bool window = false;             // play the script in the live window instead
    LiveWindowOptions live;          // with window: frames to show, screenshot, scripted keys
};

}  // namespace testbed
