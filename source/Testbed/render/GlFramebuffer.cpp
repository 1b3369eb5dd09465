// An off-screen picture: one RGBA8 colour buffer and the framebuffer that draws into it.
#include "GlFramebuffer.h"

namespace testbed {

GLenum CreateColorFramebuffer(int width, int height, GLuint& renderbuffer, GLuint& framebuffer) {
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

}  // namespace testbed
