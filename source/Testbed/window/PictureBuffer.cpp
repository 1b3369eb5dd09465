// The live window's picture buffer: drawing at the camera's size, showing scaled in the window.
#include "PictureBuffer.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../render/GlApi.h"
#include "../render/GlFramebuffer.h"
#include "../render/RenderError.h"

namespace testbed {

// Keeps the picture in an offscreen framebuffer and scales it into the window. Fit must have given
// the buffer a size before there is anything to show; CopyToWindow then blits it and ToPicture
// maps pointer positions back. Both ask PlacePicture for the same rectangle, so what is seen and
// what is clicked agree. The smaller of the two ratios decides the scale: 1920x1080 in a 960x960
// window gives 0.5, so 960x540 at x 0, y 210.
Placement PlacePicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight) {
    Placement p;
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return p;
    const double scale = std::min(double(windowWidth) / pictureWidth, double(windowHeight) / pictureHeight);
    p.width = std::max(1, int(std::lround(pictureWidth * scale)));
    p.height = std::max(1, int(std::lround(pictureHeight * scale)));
    p.x = (windowWidth - p.width) / 2;
    p.y = (windowHeight - p.height) / 2;
    return p;
}

void PictureBuffer::Fit(int width, int height) {
    if (framebuffer_ && width == width_ && height == height_) return;
    Release();
    GLuint color = 0, framebuffer = 0;
    const GLenum status = CreateColorFramebuffer(width, height, color, framebuffer);
    // The ids are stored before the status is checked, so that Release can still free them after
    // the throw below.
    color_ = color;
    framebuffer_ = framebuffer;
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw RenderError("the window's picture buffer of " + std::to_string(width) + "x" + std::to_string(height) +
                          " is incomplete");
    width_ = width;
    height_ = height;
}

void PictureBuffer::Release() {
    GLuint framebuffer = framebuffer_, color = color_;
    // Ids of 0 are skipped, so a buffer that was never fitted makes no GL call here, not even from
    // the destructor.
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (color) glDeleteRenderbuffers(1, &color);
    framebuffer_ = color_ = 0;
}

void PictureBuffer::CopyToWindow() {
    const int bufferW = window_.Width(), bufferH = window_.Height();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, bufferW, bufferH);
    // A scissor rectangle left on by earlier drawing would clip both the clear and the blit.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.05f, 0.05f, 0.06f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const Placement p = PlacePicture(width_, height_, bufferW, bufferH);
    if (p.width > 0) {
        // At equal size nearest copies the pixels unchanged; linear smooths only a picture that is
        // really scaled.
        const bool sameSize = p.width == width_ && p.height == height_;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width_, height_, p.x, p.y, p.x + p.width, p.y + p.height, GL_COLOR_BUFFER_BIT,
                          sameSize ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        throw RenderError("showing the picture in the window failed: GL error " + std::to_string(error));
}

std::optional<PicturePoint> PictureBuffer::ToPicture(double windowX, double windowY) const {
    int windowW = 0, windowH = 0;
    glfwGetWindowSize(window_.Handle(), &windowW, &windowH);
    const int bufferW = window_.Width(), bufferH = window_.Height();
    const Placement p = PlacePicture(width_, height_, bufferW, bufferH);
    if (windowW <= 0 || windowH <= 0 || p.width <= 0) return std::nullopt;
    // Window coordinates to framebuffer pixels (they differ on high-density screens), then
    // to the picture's pixels.
    const double bufferX = windowX * double(bufferW) / windowW;
    const double bufferY = windowY * double(bufferH) / windowH;
    // Placement counts y from the bottom, the pointer from the top. The borders can differ by a
    // pixel: a height of 961 with a 540 picture at y 210 leaves 211 above it. A point on the
    // border yields coordinates outside the picture, not nullopt.
    const double top = bufferH - p.y - p.height;
    return PicturePoint{(bufferX - p.x) * width_ / p.width, (bufferY - top) * height_ / p.height};
}

}  // namespace testbed
