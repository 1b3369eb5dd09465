// The validator's run of one plug-in library, shared by `testbed --check` and the Windows
// loader: the module's file checks and the lifecycle's load, one frame of the fixed scene
// (CheckScene.h), the settings page, the host's rules (sides, handles), the deeper levels'
// work (seeded worlds, the page under seeded input, load cycles), then the lifecycle's
// unload. Every check is printed as it finishes, and one verdict line closes the run.
// `testbed --check` runs the plug-in's side in a child process (IsolatedCheck.h) and the
// verdict and the report in its own; the Windows loader runs both in its one process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../host/Journal.h"
#include "../base/OpenFiles.h"
#include "../base/Refusal.h"
#include "../loader/Checks.h"
#include "../loader/Lifecycle.h"
#include "../loader/Module.h"

namespace testbed {

// Looks at the frame's journal beyond "something was drawn" (the Windows loader compares
// it with the Linux build's log of the same scene): a detail on success, else a refusal.
using FrameExpectation = std::function<Checked<std::string>(const std::vector<JournalEntry>&)>;

// A fresh module of the runner's kind for each load (the load cycles open the library again).
using ModuleFactory = std::function<std::unique_ptr<Module>()>;

// Checks of the settings page that only some runners build (the page under seeded input,
// the page on a UI thread of its own): run after the `settings` check passed.
struct ValidatorOptions;
using PageChecks = std::function<void(Host&, const LoadedPlugin&, const ValidatorOptions&, CheckList&)>;

inline constexpr uint32_t kDefaultSeed = 20240611;

struct ValidatorOptions {
    std::string program;      // how the run introduces itself: "testbed --check", "winloader"
    std::string library;      // the library as the user named it
    std::string path;         // the path the module opens (defaults to `library`)
    std::string reportPath;   // where to write the JSON report; empty: none
    int level = 1;            // 1: one lifecycle; higher levels add work (CheckCatalog.h)
    uint32_t seed = kDefaultSeed;  // the seeded worlds' and the page input's seed
    int timeoutSeconds = 5;   // the watchdog of each plug-in call (where the runner has one)
    std::set<std::string> skipped;  // checks left out (ChooseChecks)
    FrameExpectation expectFrame;
    // An author's scene for the frame check in place of the fixed one (its name for messages):
    // it sets up the world in the validator's host, after the plug-in loaded.
    std::function<MaybeRefused(Host&)> stageScene;
    std::string sceneName;
    PageChecks pageChecks;
    // Where the host console's lines go; default: printed beside the checks.
    std::function<void(const std::string&)> console;
};

// Before the check starts: the library is claimed as the check's input (for as long as the
// returned claim is held) and an old report is removed, so a report over the library, or any
// input, is refused first, and no old report outlives a check that fails or crashes. A
// refusal is said on standard error; the run then ends with exit status 2.
Checked<FileClaim> StartValidation(const ValidatorOptions& options);

// "testbed --check: LIBRARY" and, beneath it, the level, the seed and the watchdog.
void PrintValidatorHeader(const ValidatorOptions& options);

// The plug-in's side of the run: the module's file checks, the lifecycle and everything
// between load and unload, then the load cycles. Every call into the plug-in happens here.
void RunPluginChecks(const ModuleFactory& modules, const ValidatorOptions& options, CheckList& checks);

// Checks left out that no run recorded (the plug-in's side never started) are recorded as
// skipped, in order; then the verdict is printed and the report written. Returns the exit
// status: 0 when all passed, 1 when one failed, 2 when the report could not be written.
int FinishValidation(const ValidatorOptions& options, CheckList& checks, const std::vector<std::string>& order);

}  // namespace testbed
