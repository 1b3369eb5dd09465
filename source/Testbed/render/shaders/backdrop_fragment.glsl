// The backdrop: sky where the pixel's ray misses the pitch, the pitch where it hits the ground
// inside the drawn extent. It depends on the camera alone, so it is drawn once per camera and
// kept.
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uBelow;
uniform vec3 uFloor;
uniform vec3 uMinor;
uniform vec3 uMajor;
uniform vec2 uSteps;       // (minor, major) grid spacing in game units
uniform vec2 uPitchHalf;   // half extent of the drawn pitch along X and Y
uniform float uFog;        // distance at which the pitch is fully faded
out vec4 outColor;

// Coverage of the grid lines of one spacing at this fragment, 0..1. Lines are `thickness`
// game units wide but never thinner than one pixel; where the grid gets denser than a few
// pixels per cell it fades out instead of turning into moire.
float Grid(vec2 p, vec2 perPixel, float spacing, float thickness) {
    vec2 toLine = abs(fract(p / spacing + 0.5) - 0.5) * spacing;
    vec2 halfWidth = max(vec2(thickness * 0.5), perPixel * 0.5);
    vec2 cover = 1.0 - smoothstep(halfWidth, halfWidth + perPixel, toLine);
    float density = max(perPixel.x, perPixel.y) / spacing;
    return max(cover.x, cover.y) * (1.0 - smoothstep(0.04, 0.12, density));
}

void main() {
    vec3 ray = PixelRay();
    vec3 dir = normalize(ray);
    float e = dir.z;
    vec3 sky = e >= 0.0 ? mix(uHorizon, uZenith, sqrt(max(e, 0.0))) : mix(uHorizon, uBelow, clamp(-e * 12.0, 0.0, 1.0));

    // Where the ray meets the ground; rays that never do are sent far off, where the
    // coverage below is zero. Derivatives need every pixel to take this same path.
    bool down = ray.z < 0.0 && uEye.z > 0.0;
    float t = down ? -uEye.z / ray.z : 1.0e6;
    vec3 world = uEye + ray * t;
    vec2 p = world.xy;
    vec2 perPixel = fwidth(p);

    vec3 c = uFloor;
    c = mix(c, uMinor, Grid(p, perPixel, uSteps.x, 6.0));
    c = mix(c, uMajor, Grid(p, perPixel, uSteps.y, 14.0));
    float fog = clamp(length(world - uEye) / uFog, 0.0, 1.0);
    c = mix(c, uHorizon, fog * sqrt(fog));

    // How much of the pixel lies inside the pitch: its border is smoothed over one pixel.
    vec2 outside = (abs(p) - uPitchHalf) / max(perPixel, vec2(1.0e-6));
    float inPitch = down ? clamp(0.5 - max(outside.x, outside.y), 0.0, 1.0) : 0.0;
    outColor = vec4(mix(sky, c, inPitch), 1.0);
}
