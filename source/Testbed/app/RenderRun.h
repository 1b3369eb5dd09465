// Pictures of a headless run (`--render DIR`): every game frame rendered with the status
// panel, and the settings page while it is open, into PNG frames, an animation and a
// contact sheet.
#pragma once

#include <memory>
#include <string>

#include "../base/Refusal.h"
#include "FrameCapture.h"
#include "../window/StatusPanel.h"
#include "../ui/SessionWithPage.h"

namespace testbed {

class RenderRun {
public:
    // Hooks the pictures onto the session before its script runs. Refused when
    // the script's frames cannot be counted (exit 1), or the folder cannot be made or headless
    // OpenGL is not available (exit 2, "cannot render: ...").
    //
    // A picture that cannot be written while the script runs fails its frame (Session::FailFrame):
    // the run stops at the line that ran it, and no later frame is pictured.
    static Checked<std::unique_ptr<RenderRun>> Start(ui::SessionWithPage& assembled, const Script& script,
                                                     CaptureOptions options);

    // A picture of the run could not be written; Finish has nothing left to add then.
    bool failed() const { return failed_; }
    // Writes the animation and the contact sheet; a one-line summary, or the file that could
    // not be written.
    Checked<std::string> Finish() { return capture_->Finish(); }

private:
    RenderRun() = default;
    void Picture(Session& session);

    ui::SessionPage* page_ = nullptr;
    std::unique_ptr<FrameCapture> capture_;
    StatusFacts status_;       // of the frame being pictured
    bool pageSaved_ = false;   // settings-page.png written
    bool failed_ = false;      // a picture could not be written
};

}  // namespace testbed
