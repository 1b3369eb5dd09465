// Canvas lines as screen-space quads (the core profile has no wide GL lines), one pixel wider
// than the line on each side; the fragment shader weighs the colour by the pixel's coverage.
#include "CanvasPass.h"

#include <cmath>

namespace testbed {

namespace {

constexpr int kFloatsPerVertex = 10;

const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPixel;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aLocal;    // offset from the line's centre along and across it, pixels
layout(location = 3) in vec2 aHalf;     // half length, half width
uniform vec2 uSize;
out vec4 vColor;
noperspective out vec2 vLocal;
flat out vec2 vHalf;
void main() {
    // Pixels from the top-left corner to GL's clip space, whose Y points up.
    gl_Position = vec4(aPixel.x / uSize.x * 2.0 - 1.0, 1.0 - aPixel.y / uSize.y * 2.0, 0.0, 1.0);
    vColor = aColor;
    vLocal = aLocal;
    vHalf = aHalf;
}
)";

// Across the line, the exact share of the pixel (a unit square around its centre, aligned with
// the line) that lies inside it. The ends stay square: a pixel is in when its centre is, so that
// the overlapping segments of a polyline (the ring) join without a seam, as they always have.
const char* const kFragment = R"(#version 330 core
in vec4 vColor;
noperspective in vec2 vLocal;   // (along, across)
flat in vec2 vHalf;
out vec4 outColor;
float Overlap(float d, float h) {
    return clamp(min(h, d + 0.5) - max(-h, d - 0.5), 0.0, 1.0);
}
void main() {
    float coverage = Overlap(vLocal.y, vHalf.y);
    if (coverage <= 0.0) discard;
    outColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

}  // namespace

bool ShapeOf(const DrawnLine& line, LineShape& shape) {
    const double dx = double(line.to.X) - line.from.X, dy = double(line.to.Y) - line.from.Y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(length) || length == 0.0 || !(line.width > 0.0f) || !std::isfinite(line.width)) return false;
    shape.centreX = float((double(line.from.X) + line.to.X) * 0.5);
    shape.centreY = float((double(line.from.Y) + line.to.Y) * 0.5);
    shape.alongX = float(dx / length);
    shape.alongY = float(dy / length);
    shape.halfLength = float(length * 0.5);
    shape.halfWidth = line.width * 0.5f;
    return true;
}

CanvasPass::CanvasPass() : program_("canvas line", kVertex, kFragment) {
    glBindVertexArray(mesh_.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh_.vertices);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    const auto at = [](int floats) { return reinterpret_cast<const void*>(std::size_t(floats) * sizeof(float)); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, at(2));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(6));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(8));
    glBindVertexArray(0);
}

CanvasPass::~CanvasPass() = default;

void CanvasPass::Draw(const std::vector<DrawnLine>& lines, int width, int height) {
    vertices_.clear();
    for (const DrawnLine& line : lines) {
        LineShape s;
        if (!ShapeOf(line, s)) continue;
        // Colours arrive on the 0-255 scale; the framebuffer stores round(c / 255 * 255) = c.
        const float r = line.color.R / 255.0f, g = line.color.G / 255.0f, b = line.color.B / 255.0f,
                    a = line.color.A / 255.0f;
        // One pixel of margin on each side holds the soft edge; the ends are exact.
        const float l = s.halfLength, w = s.halfWidth + 1.0f;
        const float corners[4][2] = {{-l, -w}, {-l, w}, {l, -w}, {l, w}};
        for (int corner : {0, 1, 2, 2, 1, 3}) {
            const float along = corners[corner][0], across = corners[corner][1];
            const float x = s.centreX + s.alongX * along - s.alongY * across;
            const float y = s.centreY + s.alongY * along + s.alongX * across;
            vertices_.insert(vertices_.end(), {x, y, r, g, b, a, along, across, s.halfLength, s.halfWidth});
        }
    }
    if (vertices_.empty()) return;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour blends by the line's alpha times its coverage; the picture's own alpha stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.Use();
    glUniform2f(program_.Uniform("uSize"), float(width), float(height));
    glBindVertexArray(mesh_.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh_.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(float)), vertices_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size() / kFloatsPerVertex));
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

}  // namespace testbed
