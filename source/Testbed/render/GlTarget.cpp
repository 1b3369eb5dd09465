// Reading the finished picture back from a target's framebuffer.
#include "GlTarget.h"

#include <cstring>
#include <vector>

#include "GlApi.h"
#include "RenderError.h"

namespace testbed {

void GlTarget::ReadPixels(Image& into) const {
    into.width = Width();
    into.height = Height();
    into.rgba.resize(std::size_t(into.width) * std::size_t(into.height) * 4);   // no-op when reused
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer());
    if (Framebuffer() == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, into.width, into.height, GL_RGBA, GL_UNSIGNED_BYTE, into.rgba.data());
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        throw RenderError("reading the frame's pixels failed: GL error " + std::to_string(error));
    // GL numbers rows from the bottom; pictures and screen coordinates start at the top.
    const std::size_t row = std::size_t(into.width) * 4;
    std::vector<std::uint8_t> spare(row);
    for (int top = 0, bottom = into.height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = into.rgba.data() + std::size_t(top) * row;
        std::uint8_t* b = into.rgba.data() + std::size_t(bottom) * row;
        std::memcpy(spare.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, spare.data(), row);
    }
}

Image GlTarget::ReadPixels() const {
    Image image;
    ReadPixels(image);
    return image;
}

}  // namespace testbed
