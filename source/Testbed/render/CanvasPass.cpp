// Canvas lines as screen-space quads: the core profile has no wide GL lines.
#include "CanvasPass.h"

#include <cmath>

namespace testbed {

namespace {

const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPixel;
layout(location = 1) in vec4 aColor;
uniform vec2 uSize;
out vec4 vColor;
void main() {
    // Pixels from the top-left corner to GL's clip space, whose Y points up.
    gl_Position = vec4(aPixel.x / uSize.x * 2.0 - 1.0, 1.0 - aPixel.y / uSize.y * 2.0, 0.0, 1.0);
    vColor = aColor;
}
)";

const char* const kFragment = R"(#version 330 core
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";

}  // namespace

std::vector<Vector2F> LineQuad(const CanvasLine& line) {
    const double dx = double(line.to.X) - line.from.X, dy = double(line.to.Y) - line.from.Y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(length) || length == 0.0 || !(line.width > 0.0f) || !std::isfinite(line.width)) return {};
    // Half the width along the line's normal; the ends are not extended.
    const double nx = -dy / length * line.width * 0.5, ny = dx / length * line.width * 0.5;
    return {{float(line.from.X + nx), float(line.from.Y + ny)},
            {float(line.from.X - nx), float(line.from.Y - ny)},
            {float(line.to.X + nx), float(line.to.Y + ny)},
            {float(line.to.X - nx), float(line.to.Y - ny)}};
}

CanvasPass::CanvasPass() : program_("canvas line", kVertex, kFragment) {
    glBindVertexArray(mesh_.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh_.vertices);
    const GLsizei stride = 6 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindVertexArray(0);
}

CanvasPass::~CanvasPass() = default;

void CanvasPass::Draw(const std::vector<CanvasLine>& lines, int width, int height) {
    vertices_.clear();
    for (const CanvasLine& line : lines) {
        const std::vector<Vector2F> q = LineQuad(line);
        if (q.empty()) continue;
        // Colours arrive on the 0-255 scale; the framebuffer stores round(c / 255 * 255) = c.
        const float r = line.color.R / 255.0f, g = line.color.G / 255.0f, b = line.color.B / 255.0f,
                    a = line.color.A / 255.0f;
        for (int corner : {0, 1, 2, 2, 1, 3})
            vertices_.insert(vertices_.end(), {q[corner].X, q[corner].Y, r, g, b, a});
    }
    if (vertices_.empty()) return;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour blends by the line's alpha; the picture's own alpha stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.Use();
    glUniform2f(program_.Uniform("uSize"), float(width), float(height));
    glBindVertexArray(mesh_.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh_.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(float)), vertices_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size() / 6));
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

}  // namespace testbed
