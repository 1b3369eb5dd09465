// A script run without a window: the draw log, and pictures with `--render`.
#pragma once

#include <string>

#include "RunOptions.h"

namespace testbed {

// Runs the script text to its end (or its first refused line) and prints what happened.
// Returns the exit status: 0 every line ran; 1 a line was refused (parsing or running);
// 2 the draw log or a picture could not be written, or headless OpenGL is not available.
int RunHeadless(const RunOptions& options, const std::string& scriptText);

}  // namespace testbed
