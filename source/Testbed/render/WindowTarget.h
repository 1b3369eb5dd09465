// A GL target in a desktop window (GLFW): the live view, drawn by the same Renderer as headless.
#pragma once

#include <string>

#include "GlTarget.h"

struct GLFWwindow;

namespace testbed {

class WindowTarget final : public GlTarget {
public:
    // Opens a window with an OpenGL 3.3 core context and makes it current. Throws RenderError with
    // GLFW's reason when there is no display or no GL 3.3.
    WindowTarget(int width, int height, const std::string& title);
    ~WindowTarget() override;
    WindowTarget(const WindowTarget&) = delete;
    WindowTarget& operator=(const WindowTarget&) = delete;

    void MakeCurrent() override;
    int Width() const override;    // the framebuffer's size, which follows the window's
    int Height() const override;
    unsigned Framebuffer() const override { return 0; }

    bool ShouldClose() const;
    void SwapBuffers();
    static void PollEvents();
    GLFWwindow* Handle() const { return window_; }   // for ImGui's GLFW platform backend

private:
    GLFWwindow* window_ = nullptr;
};

}  // namespace testbed
