// Headless pictures of a script run: every frame rendered as the player would see it,
// saved as PNG frames, an animation and a contact sheet.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "../render/HeadlessTarget.h"
#include "../render/Image.h"
#include "../render/Renderer.h"
#include "../render/SceneFrame.h"
#include "../render/AnimationWorker.h"
#include "../base/Refusal.h"
#include "../script/Session.h"
#include "Progress.h"

struct ImDrawData;

namespace testbed {

struct CaptureOptions {
    std::filesystem::path folder;     // created if missing
    int pngEvery = 1;                 // save every Nth frame as PNG (0: none)
    bool animation = true;            // animation.webp of every frame
    std::vector<int> sheetFrames;     // frames for contact-sheet.png (empty: spread evenly)
    int64_t plannedFrames = 0;        // for progress and the default sheet
    bool progress = false;            // frames done of total, rate and time left on the terminal
};

// Pictures follow the camera's size as the script sets it; the animation takes the size of
// the first frame and fits later frames of another size into it.
//
// A file that cannot be written (the folder gone, no permission, a full disk) is refused,
// naming the file and the reason; headless OpenGL that does not start is the machine's
// failure and throws RenderError.
class FrameCapture {
public:
    // Makes the folder and its frames/ folder first: refused, before any picture is drawn,
    // when they cannot be made. width x height is the size to start with.
    static Checked<std::unique_ptr<FrameCapture>> Open(CaptureOptions options, int width, int height);
    // The folder and its frames/ folder, made if missing; refused (kind File) when they
    // cannot be. A headless run makes them before it opens the draw log, which may go in them.
    static MaybeRefused MakeFolders(const std::filesystem::path& folder);
    ~FrameCapture();

    // Draws a frame over the scene; `ui` (may be null) is drawn last. Called once per
    // game frame, while the frame's canvas calls are in the journal. Refused when the
    // frame's PNG cannot be written or the animation's encoder gave up.
    MaybeRefused Capture(Session& session, ImDrawData* ui);
    // Saves an extra picture (for example the settings page) under its own name.
    MaybeRefused SaveStill(const std::string& name, Session& session, ImDrawData* ui);
    // Writes the animation and the contact sheet; a one-line summary, or the first file that
    // could not be written.
    Checked<std::string> Finish();

    Renderer& renderer() { return renderer_; }
    HeadlessTarget& target() { return target_; }

private:
    FrameCapture(CaptureOptions options, int width, int height);
    const Image& Render(Session& session, ImDrawData* ui);

    CaptureOptions options_;
    HeadlessTarget target_;
    Renderer renderer_;
    Image picture_;                                // the last frame read back; its memory is reused
    std::optional<Progress> progress_;
    std::unique_ptr<AnimationWorker> animation_;   // encodes while the next frames render
    std::vector<std::pair<int, Image>> sheet_;
    int captured_ = 0;
    int pngs_ = 0;
    int64_t lastClock_ = -1;
};

}  // namespace testbed
