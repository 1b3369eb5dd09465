// A soft contact shadow under the ball, wider and fainter as the ball rises, on an octagon of
// the ground around it. The kept backdrop already has the fog in it: with the pitch colour c,
// fog f and horizon h it holds B = (1 - f) c + f h, and the shadowed ground s c under the same
// fog is s B + (1 - s) f h, which the blend (ONE, SRC_ALPHA) makes from (1 - s) f h and s.
uniform vec4 uBall;        // xyz centre, w radius
uniform vec3 uHorizon;
uniform float uFog;
out vec2 vGround;
out vec3 vFogged;          // the fog's share of the horizon colour here
void main() {
    float gap = max(uBall.z - uBall.w, 0.0);
    float radius = uBall.w * (0.9 + gap / 900.0);
    vGround = uBall.xy + PolygonCorner(gl_VertexID) * radius;
    // Across the shadow's few hundred units the fog hardly changes: it is taken at the corners.
    float fog = clamp(length(vec3(vGround, 0.0) - uEye) / uFog, 0.0, 1.0);
    vFogged = fog * sqrt(fog) * uHorizon;
    gl_Position = ProjectWorld(vec3(vGround, 0.0));
}
