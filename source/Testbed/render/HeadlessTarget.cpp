// A GL target without a window: EGL surfaceless context plus an offscreen framebuffer with depth.
#include "HeadlessTarget.h"

#include "GlFramebuffer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

#include "GlApi.h"
#include "RenderError.h"

namespace testbed {

namespace {

// Gives a thread an OpenGL 3.3 core context with no window and a framebuffer to draw into.
// Construction takes the shared display, picks a config, creates the context, makes it current and
// only then builds the framebuffer, since GL calls need a current context. Resizing replaces the
// framebuffer and keeps the context. Failed EGL steps end in one exception that carries the step's
// name and EGL's error code.
std::string EglErrorText(EGLint code) {
    switch (code) {
        case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
        case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
        case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "EGL error 0x%04X", unsigned(code));
            return text;
        }
    }
}

// eglGetError reports on the latest EGL call of this thread, so this must run directly after the
// failing one. A call that succeeds but finds nothing, such as a config count of 0, reads "EGL
// error 0x3000", the code for success.
[[noreturn]] void Fail(const std::string& step) {
    throw RenderError("headless OpenGL unavailable: " + step + " failed (" + EglErrorText(eglGetError()) + ")");
}

// All headless targets share the one surfaceless display, initialised by the first and kept
// for the rest of the process: eglTerminate would pull it from under every other target, and
// Mesa unloads its driver there, so each new target would load it again, and what the driver
// loses at terminate could no longer be named by the leak checker (its code is gone).
std::mutex displayMutex;

// The lock keeps two threads from initialising the display at once. Later calls get the same
// display back, and initialising it again has no effect.
EGLDisplay AcquireDisplay() {
    std::lock_guard lock(displayMutex);
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // The query returns null when EGL has no client extensions, so that is tested before the
    // string is built.
    if (!clientExtensions || std::string(clientExtensions).find("EGL_MESA_platform_surfaceless") == std::string::npos)
        throw RenderError("headless OpenGL unavailable: EGL has no EGL_MESA_platform_surfaceless "
                          "(install Mesa's EGL: libegl-mesa0)");
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) Fail("eglGetPlatformDisplay(surfaceless)");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) Fail("eglInitialize");
    return display;
}

}  // namespace

HeadlessTarget::HeadlessTarget(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("headless target size must be positive, got " + std::to_string(width) +
                                    "x" + std::to_string(height));
    EGLDisplay display = AcquireDisplay();
    display_ = display;
    try {
        // The bound API is per thread and starts as OpenGL ES; without this call eglCreateContext
        // would not make a desktop GL context.
        if (!eglBindAPI(EGL_OPENGL_API)) Fail("eglBindAPI(OpenGL)");
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0)
            Fail("eglChooseConfig(OpenGL)");
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                            EGL_NONE};
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        if (context == EGL_NO_CONTEXT) Fail("eglCreateContext(OpenGL 3.3 core)");
        // Stored before the next two steps, so that the handler below can destroy the context if
        // either of them throws.
        context_ = context;
        MakeCurrent();
        CreateFramebuffer();
    } catch (...) {
        // The destructor does not run after a throw here. Destroying the context also frees any GL
        // objects already made in it; the display stays for other targets.
        if (context_) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, static_cast<EGLContext>(context_));
        }
        throw;
    }
}

HeadlessTarget::~HeadlessTarget() {
    auto display = static_cast<EGLDisplay>(display_);
    auto context = static_cast<EGLContext>(context_);
    // GL names mean something only within their context: deleting them under another one could hit
    // that context's objects of the same number.
    if (eglGetCurrentContext() != context) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    DestroyFramebuffer();
    // A context that is still current is destroyed only once released, so it is let go first. The
    // thread is left with no current context, and another target must be made current before more
    // GL calls.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
}

void HeadlessTarget::MakeCurrent() {
    if (!eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(context_)))
        Fail("eglMakeCurrent(surfaceless)");
}

void HeadlessTarget::Resize(int width, int height) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("headless target size must be positive, got " + std::to_string(width) +
                                    "x" + std::to_string(height));
    // The size check comes earlier, so a refused size leaves the old picture intact. From here the
    // order matters: the old names are deleted in their own context, and the new size is stored
    // before CreateFramebuffer reads it.
    MakeCurrent();
    DestroyFramebuffer();
    width_ = width;
    height_ = height;
    CreateFramebuffer();
}

void HeadlessTarget::CreateFramebuffer() {
    // The names are members, so an incomplete framebuffer is still released by DestroyFramebuffer
    // or along with the context.
    const GLenum status = CreateColorFramebuffer(width_, height_, colorBuffer_, framebuffer_, &depthBuffer_);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw RenderError("headless framebuffer of " + std::to_string(width_) + "x" + std::to_string(height_) +
                          " is incomplete (status " + std::to_string(status) + ")");
}

void HeadlessTarget::DestroyFramebuffer() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colorBuffer_) glDeleteRenderbuffers(1, &colorBuffer_);
    if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
    // Zeroed names make a second call do nothing, as when the destructor follows a resize that
    // threw midway.
    framebuffer_ = colorBuffer_ = depthBuffer_ = 0;
}

// The limits are read while the probe's context is current; the probe then goes, leaving no
// context current on this thread, so a caller with a target of its own makes it current again.
int LargestHeadlessPictureSide() {
    HeadlessTarget probe(16, 16);
    return LargestPictureSide();
}

}  // namespace testbed
