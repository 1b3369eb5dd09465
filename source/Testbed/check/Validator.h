// The validator's run of one plug-in library, shared by `testbed --check` and the Windows
// loader: the module's file checks and the lifecycle's load, one frame of the fixed scene
// (CheckScene.h), the settings page, the host's rules (sides, handles), then the lifecycle's
// unload. Every check is printed as it finishes, and one verdict line closes the run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../host/Journal.h"
#include "../host/Refusal.h"
#include "../loader/Checks.h"
#include "../loader/Module.h"

namespace testbed {

// Looks at the frame's journal beyond "something was drawn" (the Windows loader compares
// it with the Linux build's log of the same scene): a detail on success, else a refusal.
using FrameExpectation = std::function<Checked<std::string>(const std::vector<JournalEntry>&)>;

struct ValidatorOptions {
    std::string program;      // how the run introduces itself: "testbed --check", "winloader"
    std::string library;      // the library as the user named it
    std::string path;         // the path the module opens (defaults to `library`)
    std::string reportPath;   // where to write the JSON report; empty: none
    FrameExpectation expectFrame;
};

// Runs every check on the library through `module`. Returns the exit status: 0 when all
// passed, 1 when one failed, 2 when the report could not be written.
int RunValidator(std::unique_ptr<Module> module, const ValidatorOptions& options, CheckList& checks);

}  // namespace testbed
