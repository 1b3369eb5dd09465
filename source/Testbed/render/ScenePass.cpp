// The 3-D scene: sky and pitch in one full-screen pass, kept until the camera moves, the
// ball's shadow on a square of ground, the ball ray-traced on a single quad, the cars as lit
// boxes. Edges are smoothed in the shaders themselves (no multisampling):
// the grid, the pitch's border and the ball's outline each compute how much of a pixel they
// cover from the screen-space rate of change of their own distance.
//
// Index of this file:
// [SECTION] Camera in GLSL: the same projection as Camera::Project
// [SECTION] Shaders
// [SECTION] Meshes
// [SECTION] Drawing
#include "ScenePass.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "GlFramebuffer.h"
#include "RenderError.h"
#include "SceneLook.h"

namespace testbed {

namespace {

// [SECTION] Camera in GLSL: the same projection as Camera::Project
//
// Camera::Project maps a world point p to screen pixels by
//   d = p - eye;  depth = d.forward;  sx = w/2 + f * d.right / depth;  sy = h/2 - f * d.up / depth.
// In clip space that is x = (2f/w) d.right, y = (2f/h) d.up, w = depth: after GL's divide and
// viewport transform the point lands on the very same pixel (GL counts rows from the bottom,
// the read-back flips them). Depth runs from kNear to kFar for the depth test only; passes
// that compute their own surface write the same depth through DepthOf.
constexpr double kNear = 5.0;
constexpr double kFar = 60000.0;

const char* const kCameraGlsl = R"(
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
)";

// What fragment shaders add: the depth and the ray of their own pixel.
const char* const kPixelGlsl = R"(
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
)";

// [SECTION] Shaders

const char* const kFullScreenVertex = R"(#version 330 core
void main() {
    // One triangle that covers the screen.
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Sky where the pixel's ray misses the pitch, the pitch where it hits the ground inside the
// drawn extent. It depends on the camera alone, so it is drawn once per camera and kept.
const char* const kBackdropFragment = R"(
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
)";

// A soft contact shadow under the ball, wider and fainter as the ball rises, on a square of
// the ground around it. The kept backdrop already has the fog in it: with the pitch colour c,
// fog f and horizon h it holds B = (1 - f) c + f h, and the shadowed ground s c under the same
// fog is s B + (1 - s) f h, which the blend (ONE, SRC_ALPHA) makes from (1 - s) f h and s.
const char* const kShadowVertex = R"(
uniform vec4 uBall;        // xyz centre, w radius
out vec2 vGround;
void main() {
    float gap = max(uBall.z - uBall.w, 0.0);
    float radius = uBall.w * (0.9 + gap / 900.0);
    vec2 corner = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
    vGround = uBall.xy + corner * radius;
    gl_Position = ProjectWorld(vec3(vGround, 0.0));
}
)";

const char* const kShadowFragment = R"(
in vec2 vGround;
uniform vec4 uBall;
uniform vec3 uHorizon;
uniform vec2 uPitchHalf;
uniform float uFog;
out vec4 outColor;
void main() {
    if (any(greaterThan(abs(vGround), uPitchHalf))) discard;
    float gap = max(uBall.z - uBall.w, 0.0);
    float radius = uBall.w * (0.9 + gap / 900.0);
    float strength = 0.55 * clamp(1.0 - gap / 1800.0, 0.15, 1.0);
    float shade = 1.0 - strength * (1.0 - smoothstep(radius * 0.35, radius, length(vGround - uBall.xy)));
    float fog = clamp(length(vec3(vGround, 0.0) - uEye) / uFog, 0.0, 1.0);
    outColor = vec4((1.0 - shade) * fog * sqrt(fog) * uHorizon, shade);
}
)";

// The ball: a square facing the eye, large enough to hold the sphere's outline plus two
// pixels, on which every fragment casts its own ray at the exact sphere.
const char* const kBallVertex = R"(
uniform vec4 uSphere;     // centre and radius
out vec3 vWorld;
void main() {
    vec3 toBall = uSphere.xyz - uEye;
    float distance = length(toBall);
    vec3 view = toBall / distance;
    vec3 side = normalize(abs(view.z) < 0.99 ? cross(view, vec3(0.0, 0.0, 1.0)) : cross(view, vec3(1.0, 0.0, 0.0)));
    vec3 up = cross(side, view);
    float r = uSphere.w;
    // The outline's radius in the square's plane (the cone from the eye that grazes the sphere),
    // widened by two pixels for the soft edge.
    float extent = r * distance / sqrt(max(distance * distance - r * r, 1.0e-6)) + 2.0 * distance / uFocal;
    vec2 corner = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
    vWorld = uSphere.xyz + (side * corner.x + up * corner.y) * extent;
    gl_Position = ProjectWorld(vWorld);
}
)";

// The shading is the formula of look::ShadeBall; keep the two together.
const char* const kBallFragment = R"(
in vec3 vWorld;
uniform vec4 uSphere;       // centre and radius
uniform vec3 uColor;
uniform vec3 uSun;          // unit vector towards the sun
uniform vec2 uAmbient;      // (facing down, facing up)
uniform float uDiffuse;
uniform vec2 uSpecular;     // (strength, shininess)
out vec4 outColor;
void main() {
    vec3 d = normalize(vWorld - uEye);
    vec3 fromCentre = uEye - uSphere.xyz;
    float b = dot(fromCentre, d);
    float miss = length(cross(fromCentre, d));   // how far the ray passes from the centre
    // Coverage of the outline: the distance past the rim in pixels, smoothed over one pixel.
    float coverage = clamp((uSphere.w - miss) / max(fwidth(miss), 1.0e-6) + 0.5, 0.0, 1.0);
    if (coverage <= 0.0) discard;
    // Rays that only graze the rim are shaded at the rim.
    float t = -b - sqrt(max(uSphere.w * uSphere.w - miss * miss, 0.0));
    vec3 hit = uEye + d * t;
    if (hit.z < 0.0) discard;   // under the pitch
    vec3 n = normalize(hit - uSphere.xyz);
    vec3 e = -d;
    float ambient = mix(uAmbient.x, uAmbient.y, n.z * 0.5 + 0.5);
    float diffuse = uDiffuse * max(dot(n, uSun), 0.0);
    vec3 h = normalize(uSun + e);
    float specular = uSpecular.x * pow(max(dot(n, h), 0.0), uSpecular.y);
    outColor = vec4(min(uColor * (ambient + diffuse) + specular, vec3(1.0)), coverage);
    gl_FragDepth = DepthOf(dot(hit - uEye, uForward));
}
)";

const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out float vHeight;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vNormal = uNormalMatrix * aNormal;
    vHeight = world.z;
    gl_Position = ProjectWorld(world.xyz);
}
)";

const char* const kLitFragment = R"(
in vec3 vNormal;
in float vHeight;
uniform vec3 uColor;
uniform vec3 uSun;          // unit vector towards the sun
uniform vec2 uAmbient;      // (facing down, facing up)
uniform float uDiffuse;
out vec4 outColor;
void main() {
    if (vHeight < 0.0) discard;   // under the pitch
    vec3 n = normalize(vNormal);
    float ambient = mix(uAmbient.x, uAmbient.y, n.z * 0.5 + 0.5);
    float diffuse = uDiffuse * max(dot(n, uSun), 0.0);
    outColor = vec4(min(uColor * (ambient + diffuse), vec3(1.0)), 1.0);
}
)";

std::string WithCamera(const char* body) { return std::string("#version 330 core\n") + kCameraGlsl + body; }
std::string PixelWithCamera(const char* body) {
    return std::string("#version 330 core\n") + kCameraGlsl + kPixelGlsl + body;
}

// [SECTION] Meshes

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
    glBindVertexArray(mesh.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(unsigned)), idx.data(), GL_STATIC_DRAW);
    const GLsizei stride = GLsizei(6 * sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    mesh.indexCount = GLsizei(idx.size());
}

void SetRgb(GLint location, look::Rgb c) { glUniform3f(location, c.r, c.g, c.b); }

void SetLight(const GlProgram& program) {
    float sun[3];
    look::SunDirection(sun);
    glUniform3fv(program.Uniform("uSun"), 1, sun);
    glUniform2f(program.Uniform("uAmbient"), look::kAmbientGround, look::kAmbientSky);
    glUniform1f(program.Uniform("uDiffuse"), look::kDiffuse);
}

// The boxes a car is drawn with: its hitbox, a darker cabin set back from the nose so that a
// car's heading reads at a glance, and four dark wheels under the wheels' face, reaching the
// floor when the car stands at its resting height.
std::vector<BoxPart> CarParts(const CarPose& car) {
    const look::Rgb body = car.local ? look::kCarLocal : look::kCarOther;
    // A point given in the car's own frame (X forward, Y across, Z up), in the world.
    auto at = [&](float x, float y, float z) { return car.location + car.forward * x + car.side * y + car.up * z; };
    auto part = [&](Vector centre, float length, float width, float height, float shade) {
        return BoxPart{centre, car.forward, car.side, car.up, length, width, height,
                       body.r * shade, body.g * shade, body.b * shade};
    };
    const Vector box = SceneFrame::kCarBoxCentre;
    std::vector<BoxPart> parts = {
        part(at(box.X, box.Y, box.Z), SceneFrame::kCarLength, SceneFrame::kCarWidth, SceneFrame::kCarHeight, 1.0f),
        part(at(box.X - 0.14f * SceneFrame::kCarLength, box.Y, box.Z + SceneFrame::kCarHeight * 0.5f + 9.0f),
             SceneFrame::kCarLength * 0.45f, SceneFrame::kCarWidth * 0.82f, 18.0f, 0.55f)};
    constexpr float kWheelLength = 26.0f, kWheelWidth = 12.0f, kWheelHeight = 24.0f;
    const float wheelZ = -17.0f + kWheelHeight * 0.5f;   // bottoms on the floor at the resting height
    for (float x : {box.X + 38.0f, box.X - 38.0f})
        for (float y : {-(SceneFrame::kCarWidth - kWheelWidth) * 0.5f, (SceneFrame::kCarWidth - kWheelWidth) * 0.5f})
            parts.push_back({at(x, y, wheelZ), car.forward, car.side, car.up, kWheelLength, kWheelWidth, kWheelHeight,
                             0.08f, 0.08f, 0.09f});
    return parts;
}

}  // namespace

// [SECTION] Drawing

ScenePass::ScenePass()
    : backdrop_("backdrop", kFullScreenVertex, PixelWithCamera(kBackdropFragment)),
      shadow_("ball shadow", WithCamera(kShadowVertex), PixelWithCamera(kShadowFragment)),
      ball_("ball", WithCamera(kBallVertex), PixelWithCamera(kBallFragment)),
      lit_("lit", WithCamera(kLitVertex), PixelWithCamera(kLitFragment)) {
    BuildBox(box_);
}

ScenePass::~ScenePass() { ReleaseBackdrop(); }

void ScenePass::ReleaseBackdrop() {
    if (backdropFramebuffer_) glDeleteFramebuffers(1, &backdropFramebuffer_);
    if (backdropColor_) glDeleteRenderbuffers(1, &backdropColor_);
    backdropFramebuffer_ = backdropColor_ = 0;
}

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

// Column-major model matrix: scale, then turn onto the box's axes, then move.
void ScenePass::DrawBox(const BoxPart& box) {
    const Vector f = box.forward, s = box.side, u = box.up;
    const float model[16] = {f.X * box.length, f.Y * box.length, f.Z * box.length, 0,
                             s.X * box.width,  s.Y * box.width,  s.Z * box.width,  0,
                             u.X * box.height, u.Y * box.height, u.Z * box.height, 0,
                             box.centre.X,     box.centre.Y,     box.centre.Z,     1};
    // The axes are orthonormal, so normals turn with the same rotation.
    const float normal[9] = {f.X, f.Y, f.Z, s.X, s.Y, s.Z, u.X, u.Y, u.Z};
    glUniformMatrix4fv(lit_.Uniform("uModel"), 1, GL_FALSE, model);
    glUniformMatrix3fv(lit_.Uniform("uNormalMatrix"), 1, GL_FALSE, normal);
    glUniform3f(lit_.Uniform("uColor"), box.r, box.g, box.b);
    glDrawElements(GL_TRIANGLES, box_.indexCount, GL_UNSIGNED_INT, nullptr);
}

// Sky and pitch for this camera, drawn into the kept picture when the camera has changed.
void ScenePass::UpdateBackdrop(const Camera& camera) {
    const Camera::Basis b = camera.Axes();
    const std::array<double, 15> key = {camera.location.X, camera.location.Y, camera.location.Z,
                                        b.forward[0], b.forward[1], b.forward[2], b.right[0], b.right[1],
                                        b.right[2], b.up[0], b.up[1], b.up[2], camera.FocalPixels(),
                                        double(camera.width), double(camera.height)};
    if (backdropFramebuffer_ && key == backdropKey_) return;
    if (!backdropFramebuffer_ || camera.width != backdropWidth_ || camera.height != backdropHeight_) {
        ReleaseBackdrop();
        if (const GLenum status = CreateColorFramebuffer(camera.width, camera.height, backdropColor_,
                                                         backdropFramebuffer_);
            status != GL_FRAMEBUFFER_COMPLETE)
            throw RenderError("backdrop framebuffer of " + std::to_string(camera.width) + "x" +
                              std::to_string(camera.height) + " is incomplete (status " + std::to_string(status) + ")");
        backdropWidth_ = camera.width;
        backdropHeight_ = camera.height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, backdropFramebuffer_);
    glViewport(0, 0, camera.width, camera.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    backdrop_.Use();
    SetCamera(backdrop_, camera);
    SetRgb(backdrop_.Uniform("uZenith"), look::kSkyZenith);
    SetRgb(backdrop_.Uniform("uHorizon"), look::kSkyHorizon);
    SetRgb(backdrop_.Uniform("uBelow"), look::kBelowHorizon);
    SetRgb(backdrop_.Uniform("uFloor"), look::kFloor);
    SetRgb(backdrop_.Uniform("uMinor"), look::kGridMinor);
    SetRgb(backdrop_.Uniform("uMajor"), look::kGridMajor);
    glUniform2f(backdrop_.Uniform("uSteps"), look::kGridMinorStep, look::kGridMajorStep);
    glUniform2f(backdrop_.Uniform("uPitchHalf"), look::kFloorHalfX, look::kFloorHalfY);
    glUniform1f(backdrop_.Uniform("uFog"), look::kFogDistance);
    glBindVertexArray(empty_.vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    backdropKey_ = key;
}

void ScenePass::Draw(const SceneFrame& frame) {
    const Camera& camera = frame.camera;
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    UpdateBackdrop(camera);

    // Sky and pitch are copied in whole; depth starts empty (the pitch itself needs none:
    // what lies under it is cut away by the shaders).
    // Between two renderbuffers this is a plain copy of memory; a blit would run a shader
    // over every pixel.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
    GLint kind = GL_NONE, name = 0;
    if (target != 0) {
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &kind);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    }
    if (kind == GL_RENDERBUFFER) {
        glCopyImageSubData(backdropColor_, GL_RENDERBUFFER, 0, 0, 0, 0, GLuint(name), GL_RENDERBUFFER, 0, 0, 0, 0,
                           camera.width, camera.height, 1);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, backdropFramebuffer_);
        glBlitFramebuffer(0, 0, camera.width, camera.height, 0, 0, camera.width, camera.height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
    }
    glViewport(0, 0, camera.width, camera.height);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);   // the game's axes are left-handed, so winding is mirrored; depth suffices
    glBindVertexArray(empty_.vertexArray);

    const float r = SceneFrame::kBallRadius;
    if (frame.ball) {
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(GL_ONE, GL_SRC_ALPHA, GL_ZERO, GL_ONE);
        shadow_.Use();
        SetCamera(shadow_, camera);
        SetRgb(shadow_.Uniform("uHorizon"), look::kSkyHorizon);
        glUniform2f(shadow_.Uniform("uPitchHalf"), look::kFloorHalfX, look::kFloorHalfY);
        glUniform1f(shadow_.Uniform("uFog"), look::kFogDistance);
        glUniform4f(shadow_.Uniform("uBall"), frame.ball->X, frame.ball->Y, frame.ball->Z, r);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisable(GL_BLEND);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    if (!frame.cars.empty()) {
        lit_.Use();
        SetCamera(lit_, camera);
        SetLight(lit_);
        glBindVertexArray(box_.vertexArray);
        for (const CarPose& car : frame.cars)
            for (const BoxPart& part : CarParts(car)) DrawBox(part);
        glBindVertexArray(empty_.vertexArray);
    }

    // The ball last: its soft outline blends over whatever lies behind it.
    if (frame.ball) {
        const Vector at = *frame.ball;
        const double dx = double(at.X) - camera.location.X, dy = double(at.Y) - camera.location.Y,
                     dz = double(at.Z) - camera.location.Z;
        if (dx * dx + dy * dy + dz * dz > double(r) * r * 1.0001) {   // an eye inside the ball sees nothing of it
            ball_.Use();
            SetCamera(ball_, camera);
            SetLight(ball_);
            SetRgb(ball_.Uniform("uColor"), look::kBall);
            glUniform2f(ball_.Uniform("uSpecular"), look::kSpecular, look::kShininess);
            glUniform4f(ball_.Uniform("uSphere"), at.X, at.Y, at.Z, r);
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glDisable(GL_BLEND);
        }
    }
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

}  // namespace testbed
