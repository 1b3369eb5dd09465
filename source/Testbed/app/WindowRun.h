// A script played in the live window (`--window`): the draw log opened, every line checked,
// then the window.
#pragma once

#include <string>

#include "RunOptions.h"

namespace testbed {

// Returns the exit status: 0 the window closed after a clean run; 1 a line was refused
// (parsing, or in the last run); 2 the draw log cannot be written or the window cannot open.
int RunInWindow(const RunOptions& options, const std::string& scriptText);

}  // namespace testbed
