// Paused redraw: a paused game still draws. The plug-ins draw again at the same clock, so the
// ring and crosses follow the camera and any setting changed meanwhile, while the draw log
// keeps only the game frame's own calls.
#pragma once

#include <functional>
#include <span>

#include "../script/Session.h"

namespace testbed {

// Runs the drawables once more without advancing the clock and calls `look` with what they
// recorded (to take the picture and the status from it). The journal then holds the game
// frame's own record again, exactly as before. An exception a drawable let out comes back as
// the session's refusal for it (Session::TakePluginFault): no frame of a line is there to take it.
MaybeRefused RedrawAtSameClock(Session& session, const std::function<void(std::span<const JournalEntry>)>& look);

}  // namespace testbed
