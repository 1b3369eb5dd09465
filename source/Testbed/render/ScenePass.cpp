// The 3-D scene: sky, pitch with its grid, the ball and the cars.
//
// Index of this file:
// [SECTION] Camera in GLSL: the same projection as Camera::Project
// [SECTION] Shaders
// [SECTION] Meshes
// [SECTION] Drawing
#include "ScenePass.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "SceneLook.h"

namespace testbed {

namespace {

// [SECTION] Camera in GLSL: the same projection as Camera::Project
//
// Camera::Project maps a world point p to screen pixels by
//   d = p - eye;  depth = d.forward;  sx = w/2 + f * d.right / depth;  sy = h/2 - f * d.up / depth.
// In clip space that is x = (2f/w) d.right, y = (2f/h) d.up, w = depth: after GL's divide and
// viewport transform the point lands on the very same pixel (GL counts rows from the bottom,
// the read-back flips them). Depth runs from kNear to kFar for the depth test only.
constexpr double kNear = 5.0;
constexpr double kFar = 60000.0;

const char* const kCameraGlsl = R"(
uniform vec3 uEye;
uniform vec3 uForward;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec2 uScale;      // (2f / width, 2f / height)
uniform vec2 uDepthMap;   // clip z = uDepthMap.x * depth + uDepthMap.y
vec4 ProjectWorld(vec3 world) {
    vec3 d = world - uEye;
    float depth = dot(d, uForward);
    return vec4(uScale.x * dot(d, uRight), uScale.y * dot(d, uUp), uDepthMap.x * depth + uDepthMap.y, depth);
}
)";

// [SECTION] Shaders

const char* const kSkyVertex = R"(#version 330 core
void main() {
    // One triangle that covers the screen.
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 330 core
uniform vec3 uForward;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec2 uSize;      // pixels
uniform float uFocal;    // pixels
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uBelow;
out vec4 outColor;
void main() {
    vec2 screen = vec2(gl_FragCoord.x, uSize.y - gl_FragCoord.y);
    vec3 ray = normalize(uForward * uFocal + uRight * (screen.x - uSize.x * 0.5) + uUp * (uSize.y * 0.5 - screen.y));
    float e = ray.z;
    vec3 c = e >= 0.0 ? mix(uHorizon, uZenith, pow(e, 0.55)) : mix(uHorizon, uBelow, clamp(-e * 12.0, 0.0, 1.0));
    outColor = vec4(c, 1.0);
}
)";

const char* const kFloorVertex = R"(
layout(location = 0) in vec3 aPosition;
out vec3 vWorld;
void main() {
    vWorld = aPosition;
    gl_Position = ProjectWorld(aPosition);
}
)";

const char* const kFloorFragment = R"(#version 330 core
in vec3 vWorld;
uniform vec3 uEye;
uniform vec3 uFloor;
uniform vec3 uMinor;
uniform vec3 uMajor;
uniform vec3 uHorizon;
uniform vec2 uSteps;       // (minor, major) grid spacing in game units
uniform float uFog;        // distance at which the pitch is fully faded
uniform vec4 uBall;        // xyz centre, w radius; w = 0 when there is no ball
out vec4 outColor;

// Coverage of the grid lines of one spacing at this fragment, 0..1. Lines are `thickness`
// game units wide but never thinner than one pixel; where the grid gets denser than a few
// pixels per cell it fades out instead of turning into moire.
float Grid(vec2 p, float spacing, float thickness) {
    vec2 perPixel = fwidth(p);
    vec2 toLine = abs(fract(p / spacing + 0.5) - 0.5) * spacing;
    vec2 halfWidth = max(vec2(thickness * 0.5), perPixel * 0.5);
    vec2 cover = 1.0 - smoothstep(halfWidth, halfWidth + perPixel, toLine);
    float density = max(perPixel.x, perPixel.y) / spacing;
    return max(cover.x, cover.y) * (1.0 - smoothstep(0.04, 0.12, density));
}

void main() {
    vec2 p = vWorld.xy;
    vec3 c = uFloor;
    c = mix(c, uMinor, Grid(p, uSteps.x, 6.0));
    c = mix(c, uMajor, Grid(p, uSteps.y, 14.0));
    if (uBall.w > 0.0) {
        // A soft contact shadow under the ball, wider and fainter as the ball rises.
        float gap = max(uBall.z - uBall.w, 0.0);
        float radius = uBall.w * (0.9 + gap / 900.0);
        float strength = 0.55 * clamp(1.0 - gap / 1800.0, 0.15, 1.0);
        float d = length(p - uBall.xy);
        c *= 1.0 - strength * (1.0 - smoothstep(radius * 0.35, radius, d));
    }
    float distance = length(vWorld - uEye);
    c = mix(c, uHorizon, pow(clamp(distance / uFog, 0.0, 1.0), 1.5));
    outColor = vec4(c, 1.0);
}
)";

const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    gl_Position = ProjectWorld(world.xyz);
}
)";

// The sphere branch is the formula of look::ShadeBall; keep the two together.
const char* const kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
uniform vec3 uEye;
uniform vec3 uColor;
uniform vec3 uSun;          // unit vector towards the sun
uniform vec2 uAmbient;      // (facing down, facing up)
uniform float uDiffuse;
uniform vec2 uSpecular;     // (strength, shininess); strength 0 = matte
uniform vec4 uSphere;       // centre and radius; radius 0 = use the mesh normal
out vec4 outColor;
void main() {
    // The sphere's normal comes from its centre, so the faceted mesh still shades as a ball.
    vec3 n = uSphere.w > 0.0 ? normalize(vWorld - uSphere.xyz) : normalize(vNormal);
    float ambient = mix(uAmbient.x, uAmbient.y, n.z * 0.5 + 0.5);
    float diffuse = uDiffuse * max(dot(n, uSun), 0.0);
    float specular = 0.0;
    if (uSpecular.x > 0.0) {
        vec3 e = normalize(uEye - vWorld);
        vec3 h = normalize(uSun + e);
        specular = uSpecular.x * pow(max(dot(n, h), 0.0), uSpecular.y);
    }
    outColor = vec4(min(uColor * (ambient + diffuse) + specular, vec3(1.0)), 1.0);
}
)";

std::string WithCamera(const char* body) { return std::string("#version 330 core\n") + kCameraGlsl + body; }

// [SECTION] Meshes

void Upload(GlMesh& mesh, const std::vector<float>& vertices, int floatsPerVertex,
            const std::vector<unsigned>& indices) {
    glBindVertexArray(mesh.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(unsigned)), indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = GLsizei(floatsPerVertex * sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    if (floatsPerVertex >= 6) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    }
    glBindVertexArray(0);
    mesh.indexCount = GLsizei(indices.size());
}

// Unit sphere: positions double as normals.
void BuildSphere(GlMesh& mesh, int slices, int stacks) {
    std::vector<float> v;
    std::vector<unsigned> idx;
    for (int s = 0; s <= stacks; ++s) {
        const double polar = std::numbers::pi * s / stacks;
        for (int i = 0; i <= slices; ++i) {
            const double azimuth = 2.0 * std::numbers::pi * i / slices;
            const float x = float(std::sin(polar) * std::cos(azimuth));
            const float y = float(std::sin(polar) * std::sin(azimuth));
            const float z = float(std::cos(polar));
            v.insert(v.end(), {x, y, z, x, y, z});
        }
    }
    for (int s = 0; s < stacks; ++s)
        for (int i = 0; i < slices; ++i) {
            const unsigned a = unsigned(s * (slices + 1) + i), b = a + unsigned(slices + 1);
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    Upload(mesh, v, 6, idx);
}

// Unit cube centred on the origin, each face with its own normal.
void BuildBox(GlMesh& mesh) {
    std::vector<float> v;
    std::vector<unsigned> idx;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            const unsigned base = unsigned(v.size() / 6);
            for (int corner = 0; corner < 4; ++corner) {
                float p[3], n[3] = {0, 0, 0};
                p[axis] = 0.5f * float(sign);
                p[u] = (corner & 1) ? 0.5f : -0.5f;
                p[w] = (corner & 2) ? 0.5f : -0.5f;
                n[axis] = float(sign);
                v.insert(v.end(), {p[0], p[1], p[2], n[0], n[1], n[2]});
            }
            idx.insert(idx.end(), {base, base + 1, base + 3, base, base + 3, base + 2});
        }
    Upload(mesh, v, 6, idx);
}

void BuildFloor(GlMesh& mesh) {
    const float x = look::kFloorHalfX, y = look::kFloorHalfY;
    Upload(mesh, {-x, -y, 0, x, -y, 0, x, y, 0, -x, y, 0}, 3, {0, 1, 2, 0, 2, 3});
}

void SetRgb(GLint location, look::Rgb c) { glUniform3f(location, c.r, c.g, c.b); }

// Column-major model matrix: scale, then turn about Z, then move.
void SetModel(const GlProgram& program, Vector at, float yawDegrees, float sx, float sy, float sz) {
    const float yaw = yawDegrees * float(std::numbers::pi / 180.0);
    const float c = std::cos(yaw), s = std::sin(yaw);
    const float model[16] = {c * sx, s * sx, 0, 0, -s * sy, c * sy, 0, 0, 0, 0, sz, 0, at.X, at.Y, at.Z, 1};
    const float normal[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    glUniformMatrix4fv(program.Uniform("uModel"), 1, GL_FALSE, model);
    glUniformMatrix3fv(program.Uniform("uNormalMatrix"), 1, GL_FALSE, normal);
}

void DrawMesh(const GlMesh& mesh) {
    glBindVertexArray(mesh.vertexArray);
    glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
}

}  // namespace

// [SECTION] Drawing

ScenePass::ScenePass()
    : sky_("sky", kSkyVertex, kSkyFragment),
      floor_("floor", WithCamera(kFloorVertex), kFloorFragment),
      lit_("lit", WithCamera(kLitVertex), kLitFragment) {
    BuildFloor(floorQuad_);
    BuildSphere(sphere_, 64, 32);
    BuildBox(box_);
}

ScenePass::~ScenePass() = default;

void ScenePass::SetCamera(const GlProgram& program, const Camera& camera) const {
    const Camera::Basis b = camera.Axes();
    const double f = camera.FocalPixels();
    glUniform3f(program.Uniform("uEye"), camera.location.X, camera.location.Y, camera.location.Z);
    glUniform3f(program.Uniform("uForward"), float(b.forward[0]), float(b.forward[1]), float(b.forward[2]));
    glUniform3f(program.Uniform("uRight"), float(b.right[0]), float(b.right[1]), float(b.right[2]));
    glUniform3f(program.Uniform("uUp"), float(b.up[0]), float(b.up[1]), float(b.up[2]));
    glUniform2f(program.Uniform("uScale"), float(2.0 * f / camera.width), float(2.0 * f / camera.height));
    glUniform2f(program.Uniform("uDepthMap"), float((kFar + kNear) / (kFar - kNear)),
                float(-2.0 * kFar * kNear / (kFar - kNear)));
    glUniform2f(program.Uniform("uSize"), float(camera.width), float(camera.height));
    glUniform1f(program.Uniform("uFocal"), float(f));
}

void ScenePass::Draw(const SceneFrame& frame) {
    const Camera& camera = frame.camera;
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);   // the game's axes are left-handed, so winding is mirrored; depth suffices
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);

    // Sky first, with no depth test or write: it is behind everything.
    glDisable(GL_DEPTH_TEST);
    sky_.Use();
    SetCamera(sky_, camera);
    SetRgb(sky_.Uniform("uZenith"), look::kSkyZenith);
    SetRgb(sky_.Uniform("uHorizon"), look::kSkyHorizon);
    SetRgb(sky_.Uniform("uBelow"), look::kBelowHorizon);
    glBindVertexArray(empty_.vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    floor_.Use();
    SetCamera(floor_, camera);
    SetRgb(floor_.Uniform("uFloor"), look::kFloor);
    SetRgb(floor_.Uniform("uMinor"), look::kGridMinor);
    SetRgb(floor_.Uniform("uMajor"), look::kGridMajor);
    SetRgb(floor_.Uniform("uHorizon"), look::kSkyHorizon);
    glUniform2f(floor_.Uniform("uSteps"), look::kGridMinorStep, look::kGridMajorStep);
    glUniform1f(floor_.Uniform("uFog"), look::kFogDistance);
    if (frame.ball)
        glUniform4f(floor_.Uniform("uBall"), frame.ball->X, frame.ball->Y, frame.ball->Z, SceneFrame::kBallRadius);
    else
        glUniform4f(floor_.Uniform("uBall"), 0, 0, 0, 0);
    DrawMesh(floorQuad_);

    lit_.Use();
    SetCamera(lit_, camera);
    float sun[3];
    look::SunDirection(sun);
    glUniform3fv(lit_.Uniform("uSun"), 1, sun);
    glUniform2f(lit_.Uniform("uAmbient"), look::kAmbientGround, look::kAmbientSky);
    glUniform1f(lit_.Uniform("uDiffuse"), look::kDiffuse);

    if (frame.ball) {
        const float r = SceneFrame::kBallRadius;
        SetModel(lit_, *frame.ball, 0.0f, r, r, r);
        SetRgb(lit_.Uniform("uColor"), look::kBall);
        glUniform2f(lit_.Uniform("uSpecular"), look::kSpecular, look::kShininess);
        glUniform4f(lit_.Uniform("uSphere"), frame.ball->X, frame.ball->Y, frame.ball->Z, r);
        DrawMesh(sphere_);
    }

    glUniform2f(lit_.Uniform("uSpecular"), 0.0f, 1.0f);
    glUniform4f(lit_.Uniform("uSphere"), 0, 0, 0, 0);
    for (const CarPose& car : frame.cars) {
        const look::Rgb body = car.local ? look::kCarLocal : look::kCarOther;
        SetRgb(lit_.Uniform("uColor"), body);
        SetModel(lit_, car.location, car.yawDegrees, SceneFrame::kCarLength, SceneFrame::kCarWidth,
                 SceneFrame::kCarHeight);
        DrawMesh(box_);
        // A darker cabin set back from the nose, so a car's heading reads at a glance.
        const float yaw = car.yawDegrees * float(std::numbers::pi / 180.0);
        const float back = -0.14f * SceneFrame::kCarLength;
        const Vector cabin{car.location.X + back * std::cos(yaw), car.location.Y + back * std::sin(yaw),
                           car.location.Z + SceneFrame::kCarHeight * 0.5f + 9.0f};
        SetRgb(lit_.Uniform("uColor"), {body.r * 0.55f, body.g * 0.55f, body.b * 0.55f});
        SetModel(lit_, cabin, car.yawDegrees, SceneFrame::kCarLength * 0.45f, SceneFrame::kCarWidth * 0.82f, 18.0f);
        DrawMesh(box_);
    }
    glBindVertexArray(0);
}

}  // namespace testbed
