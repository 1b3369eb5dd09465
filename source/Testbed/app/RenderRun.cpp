// Pictures of a headless run: the capture hooked onto the session's frames and UI frames.
#include "RenderRun.h"

#include <imgui.h>

#include <algorithm>
#include <limits>

#include "../render/RenderError.h"

namespace testbed {

Checked<std::unique_ptr<RenderRun>> RenderRun::Start(Workbench& bench, const Script& script, CaptureOptions options) {
    const Checked<int64_t> planned = script.PlannedFrames();
    if (!planned) return planned.refusal();
    // Only for the progress line and the default contact sheet.
    options.plannedFrames = int(std::min<int64_t>(*planned, std::numeric_limits<int>::max()));

    Session& session = bench.session();
    ui::SessionPage& page = bench.page();
    std::unique_ptr<RenderRun> run(new RenderRun);
    run->page_ = &page;
    try {
        run->capture_ =
            std::make_unique<FrameCapture>(options, session.host().camera().width, session.host().camera().height);
    } catch (const RenderError& e) {
        return Refuse("", std::string("cannot render: ") + e.what(), RefusalKind::File);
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
    status_ = StatusOf(session);
    // The UI is laid out on the picture, whose size the script may change.
    ImGui::SetCurrentContext(page_->ui().Context());
    ImGui::GetIO().DisplaySize =
        ImVec2(float(session.host().camera().width), float(session.host().camera().height));
    if (!page_->Driving()) page_->DrawUiFrame();
    ImDrawData* ui = page_->ui().DrawData();
    capture_->Capture(session, ui);
    if (page_->settings().Attached() && !pageSaved_) {
        capture_->SaveStill("settings-page.png", session, ui);
        pageSaved_ = true;
    }
}

}  // namespace testbed
