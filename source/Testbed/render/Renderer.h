// Draws a SceneFrame into a GL target: the scene from the frame's camera, then the canvas
// lines where the plug-in put them, then (optionally) the Dear ImGui draw data of the frame.
#pragma once

#include <memory>

#include "GlTarget.h"
#include "SceneFrame.h"

struct ImDrawData;
struct ImGuiContext;

namespace testbed {

// All GL work happens in the context that was current when the Renderer was made; make that
// context current again (GlTarget::MakeCurrent) before every call, the destructor included.
// One thread at a time.
class Renderer {
public:
    Renderer();   // throws RenderError if a shader is refused
    ~Renderer();  // shuts the ImGui backend down if it is still up (see InitImGuiBackend)
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws one frame into `target`. `ui` may be null (no settings page this frame); when given, the
    // ImGui backend must have been initialised. The camera's size must equal the target's, or the
    // canvas and the scene would not line up: throws std::invalid_argument otherwise (a caller's
    // mistake), RenderError when GL fails.
    void Draw(const SceneFrame& frame, ImDrawData* ui, GlTarget& target);

    // Dear ImGui's OpenGL3 backend for the *current* ImGui context (created by the UI side).
    // Order per frame: BeginImGuiFrame() before ImGui::NewFrame(), then ImGui::Render(), then
    // Draw(frame, ImGui::GetDrawData(), target). The backend belongs to the context that was
    // current at Init: shut it down before that context is destroyed, or let the Renderer do it
    // when it is destroyed first. Init throws RenderError if the backend cannot load GL.
    void InitImGuiBackend();
    void BeginImGuiFrame();
    void ShutdownImGuiBackend();
    bool ImGuiBackendReady() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testbed
