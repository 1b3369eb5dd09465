// The canvas lines of a frame, drawn over the scene exactly as the plug-in issued them.
#pragma once

#include <vector>

#include "GlProgram.h"
#include "SceneFrame.h"

namespace testbed {

// The four corners of a canvas line as a filled quad: `width` pixels across, square (butt) ends
// exactly at `from` and `to`. Order: from-left, from-right, to-left, to-right. Empty when the line
// draws nothing (zero length, width not positive, or a coordinate that is not finite).
std::vector<Vector2F> LineQuad(const CanvasLine& line);

class CanvasPass {
public:
    CanvasPass();   // needs a current GL 3.3 context
    ~CanvasPass();

    // Draws into the bound framebuffer of width x height pixels, without antialiasing, so a line's
    // interior has its exact colour. Alpha below 255 blends over what is there.
    void Draw(const std::vector<CanvasLine>& lines, int width, int height);

private:
    GlProgram program_;
    GlMesh mesh_;
    std::vector<float> vertices_;   // kept between frames to avoid reallocating
};

}  // namespace testbed
