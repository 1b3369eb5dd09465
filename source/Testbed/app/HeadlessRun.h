// A script run without a window: the draw log, and pictures with `--render`.
#pragma once

#include <string>

#include "../base/Refusal.h"
#include "RunOptions.h"

namespace testbed {

// Runs the script text to its end (or its first refused line) and prints what happened.
// Nothing when every line ran; refused (exit 1) when a line was refused (parsing or running),
// a plug-in broke the host's rules or failed as the run's end unloaded it; refused of kind File (exit 2) when the draw log or a
// picture could not be written, or headless OpenGL is not available.
MaybeRefused RunHeadless(const RunOptions& options, const std::string& scriptText);

}  // namespace testbed
