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
#include "../script/Session.h"
#include "Progress.h"

struct ImDrawData;

namespace testbed {

// The picture of the current frame: the world as it stands and the canvas lines the
// plug-ins drew during it (from the journal), each in the colour set before it.
SceneFrame SceneFromSession(Session& session);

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
class FrameCapture {
public:
    // Throws RenderError when headless OpenGL is not available. width x height is the size
    // to start with.
    FrameCapture(CaptureOptions options, int width, int height);
    ~FrameCapture();

    // Draws a frame over the scene; `ui` (may be null) is drawn last. Called once per
    // game frame, while the frame's canvas calls are in the journal.
    void Capture(Session& session, ImDrawData* ui);
    // Saves an extra picture (for example the settings page) under its own name.
    void SaveStill(const std::string& name, Session& session, ImDrawData* ui);
    // Writes the animation and the contact sheet; returns a one-line summary.
    std::string Finish();

    Renderer& renderer() { return renderer_; }
    HeadlessTarget& target() { return target_; }

private:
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
