// Dear ImGui in the live window: backends on and off, one UI frame at the picture's size.
#include "WindowUi.h"

#include <backends/imgui_impl_glfw.h>
#include <imgui.h>

#include <cfloat>

#include "../render/RenderError.h"

namespace testbed {

void WindowUi::Attach(ui::SessionPage& page) {
    page_ = &page;
    ImGui::SetCurrentContext(page.ui().Context());
    ImGuiIO& io = ImGui::GetIO();
    const auto getClipboard = io.GetClipboardTextFn;
    const auto setClipboard = io.SetClipboardTextFn;
    void* clipboardUser = io.ClipboardUserData;
    if (!ImGui_ImplGlfw_InitForOpenGL(window_.Handle(), true))
        throw RenderError("Dear ImGui's GLFW backend did not start");
    glfwBackend_ = true;
    // The UI host keeps its own clipboard: page commands read the texts a page draws through it.
    io.GetClipboardTextFn = getClipboard;
    io.SetClipboardTextFn = setClipboard;
    io.ClipboardUserData = clipboardUser;
    window_.MakeCurrent();
    renderer_.InitImGuiBackend();
    // Makes the font texture now: a page command may draw the UI before the first picture.
    renderer_.BeginImGuiFrame();
}

void WindowUi::Detach() {
    if (!page_) return;
    ImGui::SetCurrentContext(page_->ui().Context());
    window_.MakeCurrent();
    renderer_.ShutdownImGuiBackend();
    if (glfwBackend_) ImGui_ImplGlfw_Shutdown();
    glfwBackend_ = false;
    page_ = nullptr;
}

void WindowUi::Frame(const Camera& camera) {
    ImGui::SetCurrentContext(page_->ui().Context());
    ImGui_ImplGlfw_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // The UI lives in the picture, at the camera's size, whatever the window's size.
    picture_.MakeCurrent();
    picture_.Fit(camera.width, camera.height);
    io.DisplaySize = ImVec2(float(camera.width), float(camera.height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    if (ImGui::IsMousePosValid(&io.MousePos)) {
        const auto point = picture_.ToPicture(io.MousePos.x, io.MousePos.y);
        io.MousePos = point ? ImVec2(float(point->x), float(point->y)) : ImVec2(-FLT_MAX, -FLT_MAX);
    }
    if (!(io.DeltaTime > 0.0f)) io.DeltaTime = 1.0f / 1000.0f;
    renderer_.BeginImGuiFrame();
    page_->DrawUiFrame();
    // Page commands' frames count on the UI host's fixed frame time.
    io.DeltaTime = 1.0f / 60.0f;
}

}  // namespace testbed
