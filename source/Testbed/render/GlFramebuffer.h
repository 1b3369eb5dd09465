// An off-screen picture: one RGBA8 colour buffer and the framebuffer that draws into it.
#pragma once

#include "GlApi.h"

namespace testbed {

// Creates the colour renderbuffer and the framebuffer (left bound) for a width x height
// picture. Returns glCheckFramebufferStatus; the caller says what failed.
GLenum CreateColorFramebuffer(int width, int height, GLuint& renderbuffer, GLuint& framebuffer);

}  // namespace testbed
