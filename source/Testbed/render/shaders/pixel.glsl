// What the scene's fragment shaders add to the camera: the depth and the ray of their own pixel.
// Window depth (0..1) of a point `depth` units in front of the eye, as the rasteriser gives it.
float DepthOf(float depth) {
    return 0.5 * (uDepthMap.x + uDepthMap.y / depth) + 0.5;
}
// The ray from the eye through this fragment's pixel centre, unnormalised: its component
// along uForward is uFocal, so the point eye + t * ray lies t * uFocal units in front.
vec3 PixelRay() {
    vec2 screen = vec2(gl_FragCoord.x, uSize.y - gl_FragCoord.y);
    return uForward * uFocal + uRight * (screen.x - uSize.x * 0.5) + uUp * (uSize.y * 0.5 - screen.y);
}
