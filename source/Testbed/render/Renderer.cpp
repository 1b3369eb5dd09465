// Draws a frame: the scene, the canvas lines and the Dear ImGui draw data, one after the other
// into the target's own framebuffer. Edges are smoothed by the shaders, not by multisampling,
// so a frame costs little more than filling its pixels once.
#include "Renderer.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "CanvasPass.h"
#include "GlApi.h"
#include "GlFramebuffer.h"
#include "RenderError.h"
#include "ScenePass.h"

namespace testbed {

struct Renderer::Impl {
    ~Impl() { DestroySceneBuffer(); }

    void EnsureSceneBuffer(int w, int h);
    void SampleFontTexelsExactly();
    void DestroySceneBuffer();

    ScenePass scene;
    CanvasPass canvas;
    // Targets without a depth buffer (the live window's picture) get the scene drawn here
    // first and copied over.
    GLuint sceneFramebuffer = 0;
    GLuint sceneColor = 0;
    GLuint sceneDepth = 0;
    int sceneWidth = 0;
    int sceneHeight = 0;
    ImGuiContext* imguiContext = nullptr;   // whose backend we started; null = none
    GLuint nearestFontTexture = 0;          // the font texture last switched to nearest texels
};

// The UI's text and shapes sit on whole pixels, one texel to a pixel, so each pixel centre
// falls on a texel centre of the font texture, where a bilinear filter returns that texel
// alone. Nearest sampling gives the same pixels for a quarter of the texture reads; the
// backend makes the texture with a bilinear filter, so it is switched once per texture.
void Renderer::Impl::SampleFontTexelsExactly() {
    const auto texture = GLuint(reinterpret_cast<std::uintptr_t>(ImGui::GetIO().Fonts->TexID));
    if (texture == 0 || texture == nearestFontTexture) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    nearestFontTexture = texture;
}

void Renderer::Impl::EnsureSceneBuffer(int w, int h) {
    if (sceneFramebuffer && w == sceneWidth && h == sceneHeight) return;
    DestroySceneBuffer();
    if (const GLenum status = CreateColorFramebuffer(w, h, sceneColor, sceneFramebuffer, &sceneDepth);
        status != GL_FRAMEBUFFER_COMPLETE)
        throw RenderError("scene framebuffer of " + std::to_string(w) + "x" + std::to_string(h) +
                          " is incomplete (status " + std::to_string(status) + ")");
    sceneWidth = w;
    sceneHeight = h;
}

void Renderer::Impl::DestroySceneBuffer() {
    if (sceneFramebuffer) glDeleteFramebuffers(1, &sceneFramebuffer);
    if (sceneColor) glDeleteRenderbuffers(1, &sceneColor);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
    sceneFramebuffer = sceneColor = sceneDepth = 0;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() { ShutdownImGuiBackend(); }

void Renderer::Draw(const SceneFrame& frame, ImDrawData* ui, GlTarget& target) {
    const int w = target.Width(), h = target.Height();
    // The caller's mistakes: the frame's size and the backend are ours to get right.
    if (frame.camera.width != w || frame.camera.height != h)
        throw std::invalid_argument("camera is " + std::to_string(frame.camera.width) + "x" + std::to_string(frame.camera.height) +
                          " but the render target is " + std::to_string(w) + "x" + std::to_string(h));
    if (ui && !impl_->imguiContext) throw std::logic_error("ImGui draw data given but the ImGui backend is not initialised");

    Impl& s = *impl_;
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const bool direct = HasDepthBuffer(target.Framebuffer());
    if (!direct) s.EnsureSceneBuffer(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, direct ? target.Framebuffer() : s.sceneFramebuffer);
    glViewport(0, 0, w, h);
    s.scene.Draw(frame);
    if (!direct) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.sceneFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.Framebuffer());
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    s.canvas.Draw(frame.lines, w, h);

    if (ui) {
        // The picture is opaque and stays so: the UI blends into the colour only. (Clearing
        // the alpha back afterwards would cost a full-screen pass on a software rasteriser.)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        s.SampleFontTexelsExactly();
        ImGui_ImplOpenGL3_RenderDrawData(ui);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }

    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        throw RenderError("drawing the frame failed: GL error " + std::to_string(error));
}

void Renderer::InitImGuiBackend() {
    if (impl_->imguiContext) return;
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context) throw std::logic_error("ImGui backend: no current ImGui context");
    // The backend finds GL through libGL.so.1 itself; with GLVND its entry points dispatch to
    // whichever context is current, EGL's included.
    if (!ImGui_ImplOpenGL3_Init("#version 330"))
        throw RenderError("ImGui backend: ImGui_ImplOpenGL3_Init failed (could not load GL from libGL.so.1)");
    impl_->imguiContext = context;
}

void Renderer::BeginImGuiFrame() {
    if (!impl_->imguiContext) throw std::logic_error("ImGui backend is not initialised");
    ImGui_ImplOpenGL3_NewFrame();
}

void Renderer::ShutdownImGuiBackend() {
    if (!impl_->imguiContext) return;
    // The backend keeps its state in the context it was started for, which need not be the
    // current one by now.
    ImGuiContext* current = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(impl_->imguiContext);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::SetCurrentContext(current);
    impl_->imguiContext = nullptr;
    impl_->nearestFontTexture = 0;   // the backend deleted it; its name may come back
}

bool Renderer::ImGuiBackendReady() const { return impl_->imguiContext != nullptr; }

}  // namespace testbed
