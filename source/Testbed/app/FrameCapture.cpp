// Headless pictures of a script run.
#include "FrameCapture.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "../render/ContactSheet.h"
#include "../render/FitPicture.h"
#include "../render/PngFile.h"
#include "../render/WorldScene.h"

namespace testbed {

// Turns a session's current state into pictures on disk. Open makes the folders before it builds
// the object, so a folder that cannot be made is refused before any GL work. Capture and SaveStill
// both draw through Render, which leaves its pixels in the one shared picture_. Capture hands that
// picture to the PNG frames, the animation worker and the sheet, and Finish then writes the
// animation and the sheet.
MaybeRefused FrameCapture::MakeFolders(const std::filesystem::path& folder) {
    const std::filesystem::path frames = folder / "frames";
    std::error_code ec;
    std::filesystem::create_directories(frames, ec);
    if (ec) return Refuse({}, "cannot create '" + frames.string() + "': " + ec.message(), RefusalKind::File);
    return std::nullopt;
}

Checked<std::unique_ptr<FrameCapture>> FrameCapture::Open(CaptureOptions options, int width, int height) {
    if (MaybeRefused refused = MakeFolders(options.folder)) return *refused;
    return std::unique_ptr<FrameCapture>(new FrameCapture(std::move(options), width, height));
}

FrameCapture::FrameCapture(CaptureOptions options, int width, int height)
    : options_(std::move(options)), target_(width, height), renderer_() {
    if (options_.progress) progress_.emplace("rendering", options_.plannedFrames);
    // Frames are counted in an int as they run; a plan past that never reaches its later frames.
    if (options_.sheetFrames.empty())
        for (const int64_t frame : SpreadFrames(options_.plannedFrames, 8))
            options_.sheetFrames.push_back(int(std::min<int64_t>(frame, std::numeric_limits<int>::max())));
}

FrameCapture::~FrameCapture() = default;

// The returned reference is to picture_, which the next Render overwrites, so a caller that needs
// the pixels longer has to copy them.
const Image& FrameCapture::Render(Session& session, ImDrawData* ui) {
    Host& host = session.host();
    SceneFrame frame = SceneOf(host.world(), host.camera(), host.journal().entries());
    if (frame.camera.width != target_.Width() || frame.camera.height != target_.Height())
        target_.Resize(frame.camera.width, frame.camera.height);
    target_.MakeCurrent();
    renderer_.Draw(frame, ui, target_);
    target_.ReadPixels(picture_);
    return picture_;
}

MaybeRefused FrameCapture::Capture(Session& session, ImDrawData* ui) {
    const Image& image = Render(session, ui);
    const int frame = session.frame();
    ++captured_;
    // Counts from frame 1: with pngEvery 3, frames 1, 4 and 7 are saved. Testing for > 0 first
    // also keeps a zero out of the modulo.
    if (options_.pngEvery > 0 && (frame - 1) % options_.pngEvery == 0) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05d.png", frame);
        if (MaybeRefused refused = WritePng(image, options_.folder / "frames" / name)) return refused;
        ++pngs_;
    }
    const int64_t now = session.host().clock().Now();
    if (options_.animation) {
        if (!animation_) animation_ = std::make_unique<AnimationWorker>(image.width, image.height);
        // The first frame has no earlier clock reading (lastClock_ is -1), so it lasts one session
        // step; later ones last the time since the previous capture.
        const int64_t step = lastClock_ < 0 ? session.frameStep() : now - lastClock_;
        // Nanoseconds rounded to the nearest millisecond: 16,666,667 becomes 17. The clamp lifts a
        // step of 8,333,333 from 8 to 10 and holds a long pause to 10 seconds.
        const int durationMs = int(std::clamp<int64_t>((step + 500'000) / 1'000'000, 10, 10'000));
        const bool fits = image.width == animation_->Width() && image.height == animation_->Height();
        if (MaybeRefused refused = fits ? animation_->Add(image, durationMs)
                                        : animation_->Add(FitPicture(image, animation_->Width(), animation_->Height()),
                                                          durationMs))
            return refused;
    }
    lastClock_ = now;
    // The sheet keeps its own copy of the image, because picture_ is reused for the next frame.
    if (std::find(options_.sheetFrames.begin(), options_.sheetFrames.end(), frame) != options_.sheetFrames.end())
        sheet_.emplace_back(frame, image);
    if (progress_) progress_->Update(captured_);
    return {};
}

// Leaves captured_, pngs_ and lastClock_ alone, so a still adds nothing to the summary's counts or
// the animation's timing.
MaybeRefused FrameCapture::SaveStill(const std::string& name, Session& session, ImDrawData* ui) {
    return WritePng(Render(session, ui), options_.folder / name);
}

Checked<std::string> FrameCapture::Finish() {
    if (progress_) progress_->Finish();
    std::string summary = std::to_string(captured_) + " frames rendered, " + std::to_string(pngs_) + " PNG";
    if (animation_ && captured_ > 0) {
        if (MaybeRefused refused = animation_->Write(options_.folder / "animation.webp")) return *refused;
        summary += ", animation.webp";
    }
    if (!sheet_.empty()) {
        // These pointers go into sheet_, which must not grow until ContactSheet returns.
        std::vector<const Image*> images;
        for (const auto& [frame, image] : sheet_) images.push_back(&image);
        // Two columns at half size: big enough to tell the crosses apart.
        const Image sheet = ContactSheet(images, ContactSheetLayout{2, 640, 4});
        if (MaybeRefused refused = WritePng(sheet, options_.folder / "contact-sheet.png")) return *refused;
        summary += ", contact-sheet.png";
    }
    return summary;
}

}  // namespace testbed
