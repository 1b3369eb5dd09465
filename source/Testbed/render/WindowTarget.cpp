// A GL target in a GLFW window.
#include "WindowTarget.h"

#include <GLFW/glfw3.h>

#include <mutex>

#include "RenderError.h"

namespace testbed {

namespace {

// GLFW is process-wide: initialised with the first window, terminated after the last.
std::mutex glfwMutex;
// Windows now open; changed only under `glfwMutex`.
int glfwUsers = 0;
std::string lastGlfwError;

// Copies the text, since GLFW's description lasts only until the callback returns.
void RememberError(int code, const char* description) {
    lastGlfwError = std::string(description ? description : "unknown") + " (GLFW error " + std::to_string(code) + ")";
}

}  // namespace

WindowTarget::WindowTarget(int width, int height, const std::string& title) {
    std::lock_guard lock(glfwMutex);
    glfwSetErrorCallback(RememberError);
    // Throws before the count is raised, so a failed start leaves nothing to undo.
    if (glfwUsers == 0 && !glfwInit()) throw RenderError("cannot open a window: " + lastGlfwError);
    ++glfwUsers;
    // Hints persist between windows in GLFW, so they are reset before these are set.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // macOS gives a core context of this version only when it is forward-compatible.
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    window_ = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!window_) {
        // The destructor does not run when a constructor throws, so this window's share of GLFW is
        // given back here. `lastGlfwError` is our own string and outlives glfwTerminate.
        if (--glfwUsers == 0) glfwTerminate();
        throw RenderError("cannot open a " + std::to_string(width) + "x" + std::to_string(height) +
                          " window with OpenGL 3.3: " + lastGlfwError);
    }
    glfwMakeContextCurrent(window_);
    // Acts on the current context, hence after glfwMakeContextCurrent; 1 makes SwapBuffers wait
    // for a screen refresh.
    glfwSwapInterval(1);
}

WindowTarget::~WindowTarget() {
    std::lock_guard lock(glfwMutex);
    glfwDestroyWindow(window_);
    if (--glfwUsers == 0) glfwTerminate();
}

void WindowTarget::MakeCurrent() { glfwMakeContextCurrent(window_); }

// In pixels, which on a high-DPI screen can be more than the window size asked for.
int WindowTarget::Width() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return w;
}

int WindowTarget::Height() const {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return h;
}

bool WindowTarget::ShouldClose() const { return glfwWindowShouldClose(window_); }

void WindowTarget::SwapBuffers() { glfwSwapBuffers(window_); }

void WindowTarget::PollEvents() { glfwPollEvents(); }

}  // namespace testbed
