// The 3-D scene under the canvas: sky, pitch with its grid, the ball and the cars, seen from
// the frame's camera through exactly the projection of Camera::Project.
#pragma once

#include <memory>

#include "GlProgram.h"
#include "SceneFrame.h"

namespace testbed {

class ScenePass {
public:
    ScenePass();   // needs a current GL 3.3 context
    ~ScenePass();

    // Draws into the bound framebuffer, which must have a depth buffer and the camera's size.
    void Draw(const SceneFrame& frame);

private:
    void SetCamera(const GlProgram& program, const Camera& camera) const;

    GlProgram sky_;
    GlProgram floor_;
    GlProgram lit_;
    GlMesh empty_;     // the sky's full-screen triangle comes from gl_VertexID
    GlMesh floorQuad_;
    GlMesh sphere_;
    GlMesh box_;
};

}  // namespace testbed
