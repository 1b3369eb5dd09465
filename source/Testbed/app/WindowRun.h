// A script played in the live window (`--window`): every line checked, the draw log opened,
// then the window.
#pragma once

#include <string>

#include "../base/Refusal.h"
#include "RunOptions.h"

namespace testbed {

// Nothing when the window closed after clean runs; else the first failure, as a headless run
// ends (see RunLiveWindow): exit 1 for a refused line or a plug-in's fault or broken rule, 2
// when the draw log cannot be opened or written, the screenshot cannot be written or the
// window cannot open.
MaybeRefused RunInWindow(const RunOptions& options, const std::string& scriptText);

}  // namespace testbed
