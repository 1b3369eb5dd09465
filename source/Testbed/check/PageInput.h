// The settings page at the top level: "page-input" works the page with seeded random input
// (pointer, clicks and drags, Ctrl+click typing, keys and characters) and checks what it
// wrote; "ui-thread" draws it on a UI thread of its own between game frames, both sides
// under the host's rules.
#pragma once

#include "../loader/Lifecycle.h"
#include "Validator.h"

namespace testbed {

// Frames of seeded input: 400, drawn each with a game frame after it that runs the work the
// page handed to Execute. The page may write only the plug-in's own variables, each with a
// value of its kind that is a finite number; the values the host then holds stay within
// their bounds (the host clamps what a page writes: a value typed past a slider's end is no
// fault of the page). `ui-thread`: 100 frames, the page on the UI thread.
// A plug-in with no settings page has both skipped; below the top level neither runs.
void CheckPageUnderInput(Host& host, const LoadedPlugin& loaded, const ValidatorOptions& options, CheckList& checks);

}  // namespace testbed
