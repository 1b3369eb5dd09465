// Frames to an animated WebP that browsers play: the testbed's moving pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "../base/Refusal.h"
#include "Image.h"

namespace testbed {

struct WebpOptions {
    bool lossless = false;   // = lossy: a tenth of the size; lines stay sharp enough at this quality
    float quality = 85.0f;   // 0-100; for lossless, the effort spent on compression
    int method = 0;          // 0 (fast) - 6 (small): the fastest, a third quicker than 2 for frames 1.4x larger
    int loopCount = 0;       // = repeat forever
};

class WebpAnimation {
public:
    // All frames must be width x height. Throws RenderError if the encoder cannot be made (a
    // library of another version, no memory): the machine's failure, not the user's.
    WebpAnimation(int width, int height, WebpOptions options = {});
    ~WebpAnimation();
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;

    // Adds a frame that is shown for `durationMs` milliseconds; refused for a frame of another
    // size, after Finish, or when the encoder gives up on it.
    MaybeRefused Add(const Image& frame, int durationMs);
    int FrameCount() const { return frames_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The finished file's bytes; the animation takes no more frames afterwards.
    Checked<std::vector<std::uint8_t>> Finish();
    // Finish() and write; refused naming the path and the reason when the file cannot be written.
    MaybeRefused Write(const std::filesystem::path& path);

private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder_;
    int width_;
    int height_;
    int frames_ = 0;
    int timestampMs_ = 0;
    bool finished_ = false;
};

}  // namespace testbed
