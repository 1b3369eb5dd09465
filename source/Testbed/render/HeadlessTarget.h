// A GL target without a window or display: EGL on Mesa's surfaceless platform, drawing into
// an offscreen framebuffer (colour and depth) of a fixed size.
#pragma once

#include "GlTarget.h"

namespace testbed {

class HeadlessTarget final : public GlTarget {
public:
    // Creates an OpenGL 3.3 core context and an RGBA8 + depth framebuffer of width x height pixels and
    // leaves the context current. Throws RenderError naming the failing step when EGL, the
    // surfaceless platform or GL 3.3 is not available.
    HeadlessTarget(int width, int height);
    ~HeadlessTarget() override;
    HeadlessTarget(const HeadlessTarget&) = delete;
    HeadlessTarget& operator=(const HeadlessTarget&) = delete;

    void MakeCurrent() override;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    unsigned Framebuffer() const override { return framebuffer_; }

    // Changes the picture's size; the contents are undefined until the next frame is drawn.
    void Resize(int width, int height);

private:
    void CreateFramebuffer();
    void DestroyFramebuffer();

    void* display_ = nullptr;   // EGLDisplay
    void* context_ = nullptr;   // EGLContext
    int width_ = 0;
    int height_ = 0;
    unsigned framebuffer_ = 0;
    unsigned colorBuffer_ = 0;
    unsigned depthBuffer_ = 0;   // the scene is drawn straight into this framebuffer
};

// The largest picture side headless OpenGL can make here (LargestPictureSide, asked of a
// small target made for the purpose). Throws RenderError as HeadlessTarget does.
int LargestHeadlessPictureSide();

}  // namespace testbed
