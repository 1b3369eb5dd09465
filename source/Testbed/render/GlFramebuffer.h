// An off-screen picture: one RGBA8 colour buffer (and optionally a depth buffer) and the
// framebuffer that draws into them.
#pragma once

#include "GlApi.h"

namespace testbed {

// Creates the colour renderbuffer and the framebuffer (left bound) for a width x height
// picture; with `depth`, also a 32-bit float depth renderbuffer (every bit of it is depth, so
// a full clear is a plain fill), so that the scene can be drawn straight into it. Returns
// glCheckFramebufferStatus; the caller says what failed.
GLenum CreateColorFramebuffer(int width, int height, GLuint& renderbuffer, GLuint& framebuffer,
                              GLuint* depth = nullptr);

// The largest width or height of a picture the current context can make: the smaller of
// GL_MAX_RENDERBUFFER_SIZE and GL_MAX_VIEWPORT_DIMS (16384 for Mesa's llvmpipe).
int LargestPictureSide();

// True when the framebuffer (0 = the window's own) has a depth buffer.
bool HasDepthBuffer(GLuint framebuffer);

}  // namespace testbed
