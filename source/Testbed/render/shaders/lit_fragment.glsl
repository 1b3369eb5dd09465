// The cars' boxes, pixel by pixel: the face's lit colour, cut away under the pitch.
in vec3 vColor;
in float vHeight;
out vec4 outColor;
void main() {
    if (vHeight < 0.0) discard;   // under the pitch
    outColor = vec4(vColor, 1.0);
}
