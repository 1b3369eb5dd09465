// The ball's pixels: the ray cast at the exact sphere, its soft outline, its shading. The
// shading is the formula of look::ShadeBall; keep the two together. The highlight's power of
// kShininess (40) is taken by squaring: x^40 = x^32 * x^8. With AMONG_CARS defined it writes
// the sphere's own depth, for the cars around it.
in vec3 vRay;
uniform vec4 uSphere;       // centre and radius
uniform vec3 uColor;
uniform vec3 uSun;          // unit vector towards the sun
uniform vec2 uAmbient;      // (facing down, facing up)
uniform float uDiffuse;
uniform float uSpecular;    // strength of the highlight
out vec4 outColor;
void main() {
    vec3 d = vRay * inversesqrt(dot(vRay, vRay));
    vec3 fromCentre = uEye - uSphere.xyz;
    float b = dot(fromCentre, d);
    // How far the ray passes from the centre, squared.
    float miss2 = max(dot(fromCentre, fromCentre) - b * b, 0.0);
    float miss = sqrt(miss2);
    // Coverage of the outline: the distance past the rim in pixels, smoothed over one pixel.
    float coverage = clamp((uSphere.w - miss) / max(fwidth(miss), 1.0e-6) + 0.5, 0.0, 1.0);
    if (coverage <= 0.0) discard;
    // Rays that only graze the rim are shaded at the rim.
    float t = -b - sqrt(max(uSphere.w * uSphere.w - miss2, 0.0));
    vec3 toHit = d * t;
    if (uEye.z + toHit.z < 0.0) discard;   // under the pitch
    vec3 n = (toHit + fromCentre) / max(miss, uSphere.w);   // unit length on the sphere
    float ambient = mix(uAmbient.x, uAmbient.y, n.z * 0.5 + 0.5);
    float diffuse = uDiffuse * max(dot(n, uSun), 0.0);
    vec3 h = normalize(uSun - d);
    float x = max(dot(n, h), 0.0);
    float x2 = x * x;
    float x4 = x2 * x2;
    float x8 = x4 * x4;
    float x32 = x8 * x8;
    x32 *= x32;
    float specular = uSpecular * x32 * x8;
    outColor = vec4(min(uColor * (ambient + diffuse) + specular, vec3(1.0)), coverage);
#ifdef AMONG_CARS
    gl_FragDepth = DepthOf(dot(toHit, uForward));
#endif
}
