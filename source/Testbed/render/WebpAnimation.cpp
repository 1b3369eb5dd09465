// Animated WebP through libwebpmux's WebPAnimEncoder.
#include "WebpAnimation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <stdexcept>
#include <string>

#include "PngFile.h"
#include "RenderError.h"

namespace testbed {

namespace {

Refusal WebpRefusal(std::string why) { return Refuse({}, "WebP: " + std::move(why), RefusalKind::File); }

}  // namespace

// Owns the library's encoder. The constructor can throw before `encoder` is set, and the member
// already built is then destroyed, so the destructor allows for a null pointer.
struct WebpAnimation::Encoder {
    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config{};
    ~Encoder() {
        if (encoder) WebPAnimEncoderDelete(encoder);
    }
};

// Both Init calls fill in defaults and check the library's ABI version, so they come before any
// field is set.
WebpAnimation::WebpAnimation(int width, int height, WebpOptions options)
    : encoder_(std::make_unique<Encoder>()), width_(width), height_(height) {
    WebPAnimEncoderOptions animation;
    if (!WebPAnimEncoderOptionsInit(&animation)) throw RenderError("WebP: encoder library version mismatch");
    animation.anim_params.loop_count = options.loopCount;
    // Each frame keeps to the lossy or lossless choice in the config; the library may not pick per
    // frame.
    animation.allow_mixed = 0;
    if (!WebPConfigInit(&encoder_->config)) throw RenderError("WebP: encoder library version mismatch");
    encoder_->config.lossless = options.lossless ? 1 : 0;
    encoder_->config.quality = options.quality;
    encoder_->config.method = options.method;
    // Settings out of range are the caller's mistake; the rest here is the library's or the machine's.
    if (!WebPValidateConfig(&encoder_->config)) throw std::invalid_argument("WebP: invalid encoder settings");
    encoder_->encoder = WebPAnimEncoderNew(width, height, &animation);
    if (!encoder_->encoder)
        throw RenderError("WebP: cannot make an animation of " + std::to_string(width) + "x" + std::to_string(height));
}

// Defaulted here because `unique_ptr` needs the complete `Encoder` to delete it; the header only
// declares it.
WebpAnimation::~WebpAnimation() = default;

// `timestampMs_` is the frame's start, and it advances only once the encoder has accepted the
// frame. Frames of 40 and 60 ms start at 0 and 40, and leave 100 for Finish to close with. A
// refused frame changes neither the clock nor the count.
MaybeRefused WebpAnimation::Add(const Image& frame, int durationMs) {
    if (finished_) return WebpRefusal("frame added after the animation was finished");
    if (frame.width != width_ || frame.height != height_)
        return WebpRefusal("frame of " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                           " in an animation of " + std::to_string(width_) + "x" + std::to_string(height_));
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return WebpRefusal("encoder library version mismatch");
    // Set before the import, so that the pixels are stored as ARGB and not converted to YUV first.
    picture.use_argb = 1;
    picture.width = frame.width;
    picture.height = frame.height;
    // The last argument is the stride in bytes: four per pixel, rows tightly packed.
    if (!WebPPictureImportRGBA(&picture, frame.rgba.data(), frame.width * 4)) {
        WebPPictureFree(&picture);
        return WebpRefusal("out of memory importing a frame");
    }
    const int ok = WebPAnimEncoderAdd(encoder_->encoder, &picture, timestampMs_, &encoder_->config);
    // Freed on success and failure alike; the error text read below belongs to the encoder, not to
    // the picture.
    WebPPictureFree(&picture);
    if (!ok)
        return WebpRefusal("cannot add frame " + std::to_string(frames_) + ": " +
                           WebPAnimEncoderGetError(encoder_->encoder));
    timestampMs_ += durationMs;
    ++frames_;
    return {};
}

Checked<std::vector<std::uint8_t>> WebpAnimation::Finish() {
    if (finished_) return WebpRefusal("animation already finished");
    // Checked before `finished_` is set, so an empty animation can still take frames after this
    // refusal.
    if (frames_ == 0) return WebpRefusal("an animation needs at least one frame");
    // Set before the library is called: a failure further down is final too, and neither Add nor
    // Finish can be tried again.
    finished_ = true;
    // A last, empty call closes the final frame's duration.
    if (!WebPAnimEncoderAdd(encoder_->encoder, nullptr, timestampMs_, nullptr))
        return WebpRefusal(std::string("cannot close the animation: ") + WebPAnimEncoderGetError(encoder_->encoder));
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder_->encoder, &data))
        return WebpRefusal(std::string("cannot assemble the animation: ") + WebPAnimEncoderGetError(encoder_->encoder));
    // Copied out, because the assembled buffer is the library's and WebPDataClear releases it.
    std::vector<std::uint8_t> bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return bytes;
}

// Uses up the animation through Finish, so it is refused after an earlier Finish or Write, even
// one whose file could not be written.
MaybeRefused WebpAnimation::Write(const std::filesystem::path& path) {
    Checked<std::vector<std::uint8_t>> bytes = Finish();
    if (!bytes) return bytes.refusal();
    return WriteFileBytes(path, *bytes, "WebP animation");
}

}  // namespace testbed
