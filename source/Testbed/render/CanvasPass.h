// The canvas lines of a frame, drawn over the scene where the plug-in put them, with soft edges.
#pragma once

#include <vector>

#include "GlProgram.h"
#include "SceneFrame.h"

namespace testbed {

// A canvas line as the shader sees it: `width` pixels across, square (butt) ends exactly at
// `from` and `to`. Empty when the line draws nothing (zero length, width not positive, or a
// coordinate that is not finite).
struct LineShape {
    float centreX = 0, centreY = 0;   // = midpoint, pixels
    float alongX = 1, alongY = 0;     // = unit direction from `from` to `to`
    float halfLength = 0;             // = half the distance between the ends, pixels
    float halfWidth = 0;              // = half the width, pixels
};
bool ShapeOf(const DrawnLine& line, LineShape& shape);

class CanvasPass {
public:
    CanvasPass();   // needs a current GL 3.3 context
    ~CanvasPass();

    // Draws into the bound framebuffer of width x height pixels. Each pixel gets the line's
    // colour weighted by how much of the pixel the line covers across its width, so a line's
    // interior has its exact colour and its sides soften over one pixel; the ends are square
    // and sharp. Alpha below 255 blends over what is there.
    void Draw(const std::vector<DrawnLine>& lines, int width, int height);

private:
    GlProgram program_;
    GlMesh mesh_;
    std::vector<float> vertices_;   // kept between frames to avoid reallocating
};

}  // namespace testbed
