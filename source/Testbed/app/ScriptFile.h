// The script file of a run: checked against the run's outputs, then read whole.
#pragma once

#include <string>

#include "../host/Refusal.h"
#include "RunOptions.h"

namespace testbed {

// The script's text. Refused (kind File, exit 2) when the script is a directory or cannot be
// read, or when an output of the run would overwrite the script or one of its pictures;
// nothing has been written then.
Checked<std::string> ReadRunScript(const RunOptions& options);

// Prints every bad line of a script that did not parse (`SCRIPT:LINE: reason`) and the
// summary; returns the exit status.
int ReportBadScript(const std::string& scriptPath, const Refusal& refused);

}  // namespace testbed
