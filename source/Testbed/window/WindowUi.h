// Dear ImGui in the live window: the testbed's UI context gets the window's real pointer and
// keys (Dear ImGui's GLFW backend), and one UI frame per picture shown, sized to the picture.
#pragma once

#include "../host/Camera.h"
#include "../render/Renderer.h"
#include "../render/WindowTarget.h"
#include "../ui/PageCommands.h"
#include "PictureBuffer.h"

namespace testbed {

class WindowUi {
public:
    WindowUi(WindowTarget& window, Renderer& renderer, PictureBuffer& picture)
        : window_(window), renderer_(renderer), picture_(picture) {}
    WindowUi(const WindowUi&) = delete;
    WindowUi& operator=(const WindowUi&) = delete;

    // Starts the GLFW and OpenGL backends on the page's UI context; the context keeps its own
    // clipboard. Throws RenderError when a backend does not start.
    void Attach(ui::SessionPage& page);
    // Shuts the backends down; call before the page's context goes. Does nothing when not
    // attached.
    void Detach();

    // One UI frame of the page (settings window and the extra UI), at the camera's size.
    void Frame(const Camera& camera);

private:
    WindowTarget& window_;
    Renderer& renderer_;
    PictureBuffer& picture_;
    ui::SessionPage* page_ = nullptr;
    bool glfwBackend_ = false;
};

}  // namespace testbed
