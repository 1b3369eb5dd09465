// Pictures of a headless run: the capture hooked onto the session's frames and UI frames.
#include "RenderRun.h"

#include <imgui.h>

#include <algorithm>
#include <limits>

#include "../render/RenderError.h"

namespace testbed {

Checked<std::unique_ptr<RenderRun>> RenderRun::Start(ui::SessionWithPage& assembled, const Script& script,
                                                     CaptureOptions options) {
    const Checked<int64_t> planned = script.PlannedFrames();
    if (!planned) return planned.refusal();
    // Only for the progress line and the default contact sheet.
    options.plannedFrames = int(std::min<int64_t>(*planned, std::numeric_limits<int>::max()));

    Session& session = assembled.session();
    ui::SessionPage& page = assembled.page();
    std::unique_ptr<RenderRun> run(new RenderRun);
    run->page_ = &page;
    try {
        Checked<std::unique_ptr<FrameCapture>> capture =
            FrameCapture::Open(options, session.host().camera().width, session.host().camera().height);
        if (!capture) return Refuse({}, "cannot render: " + capture.refusal().Message(), RefusalKind::File);
        run->capture_ = std::move(*capture);
    } catch (const RenderError& e) {
        // No EGL, no GL 3.3: the machine's failure, thrown by the GL side; said the same way.
        return Refuse({}, std::string("cannot render: ") + e.what(), RefusalKind::File);
    }
    RenderRun* self = run.get();
    page.SetBeforeFirstUiFrame([self] {
        self->capture_->target().MakeCurrent();
        ImGui::SetCurrentContext(self->page_->ui().Context());
        self->capture_->renderer().InitImGuiBackend();
        self->capture_->renderer().BeginImGuiFrame();
    });
    // Every picture carries the status panel, and the settings page while it is open:
    // one UI frame per game frame, unless a page command has just run its own.
    page.SetWindowOwnsUiFrames(true);
    page.SetExtraUi([self] { DrawStatusPanel(self->status_); });
    session.AddFrameObserver([self](Session& s) { self->Picture(s); });
    // Dear ImGui hides a new auto-sized window on its first frame: lay the status panel out
    // once now, so the first picture shows it too.
    page.DrawUiFrame();
    return run;
}

void RenderRun::Picture(Session& session) {
    // After a failed write the line under way finishes without pictures: a page command's
    // own frames do not try the same folder again.
    if (failed_) return;
    status_ = StatusOf(session, session.host().journal().entries());
    // The UI is laid out on the picture, whose size the script may change.
    ImGui::SetCurrentContext(page_->ui().Context());
    ImGui::GetIO().DisplaySize =
        ImVec2(float(session.host().camera().width), float(session.host().camera().height));
    if (!page_->Driving()) page_->DrawUiFrame();
    ImDrawData* ui = page_->ui().DrawData();
    MaybeRefused refused = capture_->Capture(session, ui);
    if (!refused && page_->settings().Attached() && !pageSaved_) {
        refused = capture_->SaveStill("settings-page.png", session, ui);
        pageSaved_ = true;
    }
    if (refused) {
        failed_ = true;
        session.FailFrame(std::move(*refused));
    }
}

}  // namespace testbed
