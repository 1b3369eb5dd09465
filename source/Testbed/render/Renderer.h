// Draws a SceneFrame into a GL target: the scene from the frame's camera, then the canvas
// lines exactly as issued, then (optionally) the Dear ImGui draw data of the frame.
#pragma once

#include <memory>

#include "GlTarget.h"
#include "SceneFrame.h"

struct ImDrawData;

namespace testbed {

struct RendererOptions {
    int sceneSamples = 4;   // = MSAA samples for the 3-D scene; 1 = none. Canvas lines are never smoothed.
};

// All GL work happens in the context that was current when the Renderer was made; make that
// context current again (GlTarget::MakeCurrent) before every call. One thread at a time.
class Renderer {
public:
    explicit Renderer(RendererOptions options = {});   // throws RenderError if a shader is refused
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws one frame into `target`. `ui` may be null (no settings page this frame); when given, the
    // ImGui backend must have been initialised. The camera's size must equal the target's, or the
    // canvas and the scene would not line up: throws RenderError otherwise.
    void Draw(const SceneFrame& frame, ImDrawData* ui, GlTarget& target);

    // Dear ImGui's OpenGL3 backend for the *current* ImGui context (created by the UI side).
    // Order per frame: BeginImGuiFrame() before ImGui::NewFrame(), then ImGui::Render(), then
    // Draw(frame, ImGui::GetDrawData(), target). Shut the backend down before the ImGui context
    // is destroyed. Init throws RenderError if the backend cannot load GL.
    void InitImGuiBackend();
    void BeginImGuiFrame();
    void ShutdownImGuiBackend();
    bool ImGuiBackendReady() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testbed
