// A script played in the live window (`--window`): every line checked, the draw log opened,
// then the window.
#pragma once

#include <string>

#include "../base/Refusal.h"
#include "RunOptions.h"

namespace testbed {

// Nothing when the window closed after a clean run; refused (exit 1) when a line was refused
// (parsing, or in the last run) or a plug-in broke the host's rules in the last run; refused
// of kind File (exit 2) when the draw log cannot be opened, the screenshot cannot be written
// or the window cannot open.
MaybeRefused RunInWindow(const RunOptions& options, const std::string& scriptText);

}  // namespace testbed
