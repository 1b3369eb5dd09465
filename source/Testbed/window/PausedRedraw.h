// Paused redraw: a paused game still draws. The plug-ins draw again at the same clock, so the
// ring and crosses follow the camera and any setting changed meanwhile, while the draw log
// keeps only the game frame's own calls.
#pragma once

#include <functional>

#include "../script/Session.h"

namespace testbed {

// Runs the drawables once more without advancing the clock and calls `look` while their
// canvas calls are in the journal (to take the picture and the status from them). The
// journal then holds the game frame's own canvas calls again, exactly as before.
void RedrawAtSameClock(Session& session, const std::function<void()>& look);

}  // namespace testbed
