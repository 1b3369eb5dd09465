// The cars' boxes: they arrive in world space, each face with its colour already lit (a flat
// face has one normal, so its light is worked out once per face on the CPU, by LitFace).
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aColor;
out vec3 vColor;
out float vHeight;
void main() {
    vColor = aColor;
    vHeight = aPosition.z;
    gl_Position = ProjectWorld(aPosition);
}
