// The scene's camera in GLSL, put before every shader of the scene: the same projection as
// Camera::Project (ScenePass.cpp shows how one maps onto the other), and the octagon the ball
// and its shadow are drawn on.
uniform vec3 uEye;
uniform vec3 uForward;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec2 uScale;      // (2f / width, 2f / height)
uniform vec2 uDepthMap;   // clip z = uDepthMap.x * depth + uDepthMap.y
uniform vec2 uSize;       // pixels
uniform float uFocal;     // pixels
vec4 ProjectWorld(vec3 world) {
    vec3 d = world - uEye;
    float depth = dot(d, uForward);
    return vec4(uScale.x * dot(d, uRight), uScale.y * dot(d, uUp), uDepthMap.x * depth + uDepthMap.y, depth);
}
// Corner `i` (0-7) of the regular octagon drawn around the unit circle, in fan order: it
// holds the circle with 5% more area, where a square has 27% more. (More corners cost more
// than they save: the rasteriser shades the blocks along every inner edge of the fan twice.)
vec2 PolygonCorner(int i) {
    float angle = (float(i) + 0.5) * 0.78539816;       // pi / 4
    return vec2(cos(angle), sin(angle)) * 1.0823922;   // 1 / cos(pi / 8)
}
