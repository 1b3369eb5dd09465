// The script file of a run: checked against the run's outputs, then read whole.
#pragma once

#include <string>

#include "../base/InputFiles.h"
#include "../base/Refusal.h"
#include "RunOptions.h"

namespace testbed {

// The script's text, read through the input gate, with its claim: hold it for the whole run,
// so that no output of the run overwrites the script. Refused (kind File, exit 2) when the
// script is no regular file, is too large or cannot be read, or when an output of the run
// would overwrite the script or one of its pictures; nothing has been written then.
Checked<InputText> ReadRunScript(const RunOptions& options);

}  // namespace testbed
