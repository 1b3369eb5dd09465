// Draws a frame: scene into a multisampled buffer, resolved into the target, then the canvas
// lines and the Dear ImGui draw data straight into the target so that they stay pixel-exact.
#include "Renderer.h"

#include "GlFramebuffer.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <string>

#include "CanvasPass.h"
#include "GlApi.h"
#include "RenderError.h"
#include "ScenePass.h"

namespace testbed {

struct Renderer::Impl {
    explicit Impl(RendererOptions o) : options(o) {}
    ~Impl() { DestroySceneBuffer(); }

    void EnsureSceneBuffer(int w, int h);
    void DestroySceneBuffer();

    RendererOptions options;
    ScenePass scene;
    CanvasPass canvas;
    // The scene's own framebuffer: colour + depth, multisampled when asked for.
    GLuint sceneFramebuffer = 0;
    GLuint sceneColor = 0;
    GLuint sceneDepth = 0;
    // A window's own framebuffer may not take a multisample resolve (its format is the
    // windowing system's), so for windows the samples are resolved here first.
    GLuint resolveFramebuffer = 0;
    GLuint resolveColor = 0;
    int sceneWidth = 0;
    int sceneHeight = 0;
    int samples = 1;
    bool imguiReady = false;
};

void Renderer::Impl::EnsureSceneBuffer(int w, int h) {
    if (sceneFramebuffer && w == sceneWidth && h == sceneHeight) return;
    DestroySceneBuffer();
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = std::clamp(options.sceneSamples, 1, std::max(1, int(maxSamples)));
    glGenRenderbuffers(1, &sceneColor);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_RGBA8, w, h);
    glGenRenderbuffers(1, &sceneDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &sceneFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    if (const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER); status != GL_FRAMEBUFFER_COMPLETE)
        throw RenderError("scene framebuffer of " + std::to_string(w) + "x" + std::to_string(h) + " with " +
                          std::to_string(samples) + " samples is incomplete (status " + std::to_string(status) + ")");
    if (samples > 1) CreateColorFramebuffer(w, h, resolveColor, resolveFramebuffer);
    sceneWidth = w;
    sceneHeight = h;
}

void Renderer::Impl::DestroySceneBuffer() {
    if (sceneFramebuffer) glDeleteFramebuffers(1, &sceneFramebuffer);
    if (sceneColor) glDeleteRenderbuffers(1, &sceneColor);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
    if (resolveFramebuffer) glDeleteFramebuffers(1, &resolveFramebuffer);
    if (resolveColor) glDeleteRenderbuffers(1, &resolveColor);
    sceneFramebuffer = sceneColor = sceneDepth = resolveFramebuffer = resolveColor = 0;
}

Renderer::Renderer(RendererOptions options) : impl_(std::make_unique<Impl>(options)) {}

Renderer::~Renderer() = default;

void Renderer::Draw(const SceneFrame& frame, ImDrawData* ui, GlTarget& target) {
    const int w = target.Width(), h = target.Height();
    if (frame.camera.width != w || frame.camera.height != h)
        throw RenderError("camera is " + std::to_string(frame.camera.width) + "x" + std::to_string(frame.camera.height) +
                          " but the render target is " + std::to_string(w) + "x" + std::to_string(h));
    if (ui && !impl_->imguiReady) throw RenderError("ImGui draw data given but the ImGui backend is not initialised");

    Impl& s = *impl_;
    s.EnsureSceneBuffer(w, h);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, s.sceneFramebuffer);
    glViewport(0, 0, w, h);
    s.scene.Draw(frame);

    // Resolve the samples into the target's picture (our own RGBA8 framebuffers take it directly).
    GLuint source = s.sceneFramebuffer;
    if (s.samples > 1 && target.Framebuffer() == 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolveFramebuffer);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = s.resolveFramebuffer;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.Framebuffer());
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);

    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
    glViewport(0, 0, w, h);
    s.canvas.Draw(frame.lines, w, h);

    if (ui) ImGui_ImplOpenGL3_RenderDrawData(ui);

    // The picture is opaque whatever the overlays blended into its alpha.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        throw RenderError("drawing the frame failed: GL error " + std::to_string(error));
}

void Renderer::InitImGuiBackend() {
    if (impl_->imguiReady) return;
    if (!ImGui::GetCurrentContext()) throw RenderError("ImGui backend: no current ImGui context");
    // The backend finds GL through libGL.so.1 itself; with GLVND its entry points dispatch to
    // whichever context is current, EGL's included.
    if (!ImGui_ImplOpenGL3_Init("#version 330"))
        throw RenderError("ImGui backend: ImGui_ImplOpenGL3_Init failed (could not load GL from libGL.so.1)");
    impl_->imguiReady = true;
}

void Renderer::BeginImGuiFrame() {
    if (!impl_->imguiReady) throw RenderError("ImGui backend is not initialised");
    ImGui_ImplOpenGL3_NewFrame();
}

void Renderer::ShutdownImGuiBackend() {
    if (!impl_->imguiReady) return;
    ImGui_ImplOpenGL3_Shutdown();
    impl_->imguiReady = false;
}

bool Renderer::ImGuiBackendReady() const { return impl_->imguiReady; }

}  // namespace testbed
