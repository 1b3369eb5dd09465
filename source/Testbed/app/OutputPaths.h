// Output paths: refusing a run whose own outputs would overwrite its script or each other,
// before anything runs.
#pragma once

#include <string>

#include "../base/Refusal.h"

namespace testbed {

struct RunPaths {
    std::string script;      // the script the run reads
    std::string log;         // the draw log; empty for none, "-" for standard output
    std::string renderDir;   // the picture folder; empty when no pictures are made
};

// A refusal (kind File, exit 2) when the draw log is the script itself, or when the log or
// the script is one of the picture files the run writes into its folder
// (frames/frame-NNNNN.png, animation.webp, contact-sheet.png, settings-page.png).
// Paths are compared after resolving '.', '..' and symbolic links, and as the same file
// when both exist (a hard link is the same file under another name).
MaybeRefused CheckRunPaths(const RunPaths& paths);

}  // namespace testbed
