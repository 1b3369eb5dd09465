// The ball's contact shadow, pixel by pixel: its strength, and the fog's share it lets through
// (shadow_vertex.glsl says how the blend uses them).
in vec2 vGround;
in vec3 vFogged;
uniform vec4 uBall;
uniform vec2 uPitchHalf;
out vec4 outColor;
void main() {
    if (any(greaterThan(abs(vGround), uPitchHalf))) discard;
    float gap = max(uBall.z - uBall.w, 0.0);
    float radius = uBall.w * (0.9 + gap / 900.0);
    float strength = 0.55 * clamp(1.0 - gap / 1800.0, 0.15, 1.0);
    float shade = 1.0 - strength * (1.0 - smoothstep(radius * 0.35, radius, length(vGround - uBall.xy)));
    outColor = vec4((1.0 - shade) * vFogged, shade);
}
