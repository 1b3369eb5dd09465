// Reading the finished picture back from a target's framebuffer.
#include "GlTarget.h"

#include <cstring>
#include <vector>

#include "GlApi.h"
#include "RenderError.h"

namespace testbed {

Image GlTarget::ReadPixels() const {
    Image image(Width(), Height());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer());
    if (Framebuffer() == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> bottomUp(image.rgba.size());
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        throw RenderError("reading the frame's pixels failed: GL error " + std::to_string(error));
    // GL numbers rows from the bottom; pictures and screen coordinates start at the top.
    const std::size_t row = std::size_t(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.rgba.data() + std::size_t(y) * row,
                    bottomUp.data() + std::size_t(image.height - 1 - y) * row, row);
    return image;
}

}  // namespace testbed
