// The 3-D scene under the canvas: sky, pitch with its grid, the ball and the cars, seen from
// the frame's camera through exactly the projection of Camera::Project.
#pragma once

#include <array>
#include <vector>

#include "GlProgram.h"
#include "SceneFrame.h"

namespace testbed {

// A solid drawn as a lit box: a unit cube centred on the origin, scaled along three turned
// axes and moved by its model matrix. Cars are made of these; so can be anything box-shaped.
struct BoxPart {
    Vector centre;              // = world position of the box's centre
    Vector forward{1, 0, 0};    // = unit axis of the length
    Vector side{0, 1, 0};       // = unit axis of the width
    Vector up{0, 0, 1};         // = unit axis of the height
    float length = 1.0f;        // = size along `forward`, game units
    float width = 1.0f;         // = size along `side`
    float height = 1.0f;        // = size along `up`
    float r = 1.0f, g = 1.0f, b = 1.0f;   // = colour, linear 0-1, before light
};

class ScenePass {
public:
    ScenePass();   // needs a current GL 3.3 context
    ~ScenePass();

    // Draws into the bound framebuffer, which must have a depth buffer and the camera's size.
    // Every pixel is written: there is no need to clear colour or depth first.
    void Draw(const SceneFrame& frame);

private:
    void SetCamera(const GlProgram& program, const Camera& camera) const;
    void UpdateBackdrop(const Camera& camera);
    void ReleaseBackdrop();

    // The phases of a frame, in order.
    void CopyBackdrop(GLuint target, const Camera& camera);
    bool ClearDepthAroundCars(const Camera& camera, const Vector* ball);
    void DrawShadow(const Camera& camera, Vector ball);
    void DrawCars(const Camera& camera);
    void DrawBall(const Camera& camera, Vector at, bool amongCars);

    GlProgram backdrop_;   // sky and pitch, one full-screen pass
    GlProgram shadow_;     // the ball's shadow on the pitch
    GlProgram ball_;       // the ball, ray-traced on one polygon facing the eye, clear of any car
    GlProgram ballAmongCars_;   // the same, writing its depth where it may meet a car
    GlProgram lit_;        // boxes
    GlMesh empty_;         // the full-screen triangle and the polygons come from gl_VertexID
    GlMesh box_;           // all boxes of a frame, in world space

    // Sky and pitch depend on the camera only: drawn when it changes, copied in every frame.
    GLuint backdropFramebuffer_ = 0;
    GLuint backdropColor_ = 0;
    int backdropWidth_ = 0;
    int backdropHeight_ = 0;
    std::array<double, 15> backdropKey_{};   // = the camera it was drawn for
    // This frame's boxes and their vertices; the memory is kept from frame to frame.
    std::vector<BoxPart> parts_;
    std::vector<float> boxVertices_;
    std::vector<unsigned> boxIndices_;
};

}  // namespace testbed
