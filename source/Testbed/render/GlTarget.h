// Where a frame is drawn: an OpenGL 3.3 core context and the framebuffer that receives the picture.
//
// Creating the context (EGL without a window, or a GLFW window) is the target's business; the
// Renderer only draws into `Framebuffer()`, so the same drawing code serves both.
#pragma once

#include "Image.h"

namespace testbed {

class GlTarget {
public:
    virtual ~GlTarget() = default;

    // Makes this target's context current on the calling thread. GL objects made while it is
    // current (a Renderer, the Dear ImGui backend) belong to this context.
    virtual void MakeCurrent() = 0;

    virtual int Width() const = 0;    // pixels
    virtual int Height() const = 0;

    // GL name of the framebuffer that receives the finished picture (0 = the window's own).
    virtual unsigned Framebuffer() const = 0;

    // The finished picture as RGBA8, top row first. The context must be current.
    Image ReadPixels() const;
    // The same into an image whose memory is reused from frame to frame.
    void ReadPixels(Image& into) const;
};

}  // namespace testbed
