// The live window's controls: run state, the script line under way or the refusal, and the
// buttons for pause, step, restart and the settings page, drawn inside the status panel.
#pragma once

#include <functional>

#include "../base/Refusal.h"
#include "../script/Script.h"
#include "WindowInput.h"

namespace testbed {

enum class ScriptState { Running, Done, Refused };

struct ControlsView {
    bool paused = false;
    ScriptState script = ScriptState::Running;
    const Script::Step* step = nullptr;    // = the line under way while running (may be null)
    const Refusal* refusal = nullptr;      // = why the script stopped, when Refused
    bool settingsOpen = false;
    bool freePlay = false;                 // = the keys are free play's (P pauses, F1 lists them)
};

// Draws the controls inside the current Dear ImGui window; a button clicked goes to `press`
// as the key it stands for.
void DrawControls(const ControlsView& view, const std::function<void(WindowKey)>& press);

}  // namespace testbed
