// Pictures of a headless run (`--render DIR`): every game frame rendered with the status
// panel, and the settings page while it is open, into PNG frames, an animation and a
// contact sheet.
#pragma once

#include <memory>
#include <string>

#include "../host/Refusal.h"
#include "FrameCapture.h"
#include "StatusPanel.h"
#include "Workbench.h"

namespace testbed {

class RenderRun {
public:
    // Hooks the pictures onto the workbench's session before its script runs. Refused when
    // the script's frames cannot be counted (exit 1), or headless OpenGL is not available
    // (exit 2, "cannot render: ...").
    static Checked<std::unique_ptr<RenderRun>> Start(Workbench& bench, const Script& script, CaptureOptions options);

    // Writes the animation and the contact sheet; a one-line summary. Throws RenderError.
    std::string Finish() { return capture_->Finish(); }

private:
    RenderRun() = default;
    void Picture(Session& session);

    ui::SessionPage* page_ = nullptr;
    std::unique_ptr<FrameCapture> capture_;
    StatusFacts status_;       // of the frame being pictured
    bool pageSaved_ = false;   // settings-page.png written
};

}  // namespace testbed
