// The front ends' one set-up and tear-down: what a script run needs before its first line and
// how it ends, whether it runs headless or in the live window.
//
// In order: the session with its page is built and told the largest picture its renderer can
// make; every line is parsed (a script that does not parse is printed line by line); the draw
// log is opened; each run of the script then starts and ends through SessionWithPage
// (StartRun, EndRun). Whatever stops the program comes back as a refusal, and the program's
// exit status is that refusal's (ExitStatusOf).
#pragma once

#include <memory>
#include <string>

#include "../base/Refusal.h"
#include "../script/DrawLog.h"
#include "../ui/SessionWithPage.h"

namespace testbed {

// What a run's pictures ask of headless OpenGL before the lines are parsed, so that a picture
// size the renderer cannot make is refused with its line before the first frame.
enum class PictureLimit {
    None,          // no pictures: no limit asked
    IfAvailable,   // the live window: without headless OpenGL its own failure is the one to report
    Required,      // --render: without headless OpenGL the run is refused ("cannot render: ...")
};
MaybeRefused LimitPictures(ui::SessionWithPage& assembled, PictureLimit limit);

// Every line of the script parsed; when one does not parse, each bad line is printed
// (`SCRIPT:LINE: reason`) with the summary, and the script's refusal is returned.
Checked<Script> CheckScript(const ui::SessionWithPage& assembled, const std::string& scriptPath,
                            const std::string& scriptText);

// The draw log a run was asked for, the one way it is opened: null for none (no --log),
// standard output for "-", or a file through the output gate (a folder that does not exist
// is refused, as for every output: nothing makes it). Opened
// once the script is parsed: the traces its lines play are claimed by then, so the log cannot
// empty one of them.
Checked<std::unique_ptr<DrawLogWriter>> OpenDrawLog(const std::string& path);

// The refusal, said on standard error as "testbed: MESSAGE", returned for the exit status.
Refusal Said(Refusal refusal);

// The program's exit status: 0 when nothing was refused, the refusal's otherwise.
inline int ExitStatusOf(const MaybeRefused& refused) { return refused ? refused->ExitStatus() : 0; }

}  // namespace testbed
