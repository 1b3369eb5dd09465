// The 3-D scene: sky and pitch in one full-screen pass, kept until the camera moves, the
// ball's shadow on an octagon of ground, the ball ray-traced on a single octagon, the cars as
// boxes lit per face, all in one draw. Edges are smoothed in the shaders themselves (no multisampling):
// the grid, the pitch's border and the ball's outline each compute how much of a pixel they
// cover from the screen-space rate of change of their own distance.
//
// Index of this file:
// [SECTION] Camera in GLSL: the same projection as Camera::Project
// [SECTION] Shaders
// [SECTION] Meshes
// [SECTION] Drawing
#include "ScenePass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "GlFramebuffer.h"
#include "RenderError.h"
#include "SceneLook.h"

namespace testbed {

// The ball's shader raises to this power by squaring.
static_assert(look::kShininess == 40.0f, "the ball's fragment shader computes x^40 as x^32 * x^8");

// Corners of the octagon the ball and its shadow are drawn on, as PolygonCorner in GLSL places them.
constexpr int kPolygonCorners = 8;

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
// Corner `i` (0-7) of the regular octagon drawn around the unit circle, in fan order: it
// holds the circle with 5% more area, where a square has 27% more. (More corners cost more
// than they save: the rasteriser shades the blocks along every inner edge of the fan twice.)
vec2 PolygonCorner(int i) {
    float angle = (float(i) + 0.5) * 0.78539816;       // pi / 4
    return vec2(cos(angle), sin(angle)) * 1.0823922;   // 1 / cos(pi / 8)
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
)";

const char* const kShadowFragment = R"(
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
)";

// The ball: an octagon facing the eye, large enough to hold the sphere's outline plus a pixel
// (the soft edge reaches at most 0.71 pixels past it), on which every fragment casts its own
// ray at the exact sphere.
const char* const kBallVertex = R"(
uniform vec4 uSphere;     // centre and radius
out vec3 vRay;            // from the eye to the point on the polygon
void main() {
    vec3 toBall = uSphere.xyz - uEye;
    float distance = length(toBall);
    vec3 view = toBall / distance;
    vec3 side = normalize(abs(view.z) < 0.99 ? cross(view, vec3(0.0, 0.0, 1.0)) : cross(view, vec3(1.0, 0.0, 0.0)));
    vec3 up = cross(side, view);
    float r = uSphere.w;
    // The outline's radius in the polygon's plane (the cone from the eye that grazes the sphere),
    // widened by a pixel for the soft edge.
    float extent = r * distance / sqrt(max(distance * distance - r * r, 1.0e-6)) + distance / uFocal;
    vec2 corner = PolygonCorner(gl_VertexID);
    vRay = toBall + (side * corner.x + up * corner.y) * extent;
    gl_Position = ProjectWorld(uEye + vRay);
}
)";

// The shading is the formula of look::ShadeBall; keep the two together. The highlight's
// power of kShininess (40) is taken by squaring: x^40 = x^32 * x^8.
const char* const kBallFragment = R"(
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
)";

// Boxes arrive in world space, each face with its colour already lit (a flat face has one
// normal, so its light is worked out once per face on the CPU, by LitFace).
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aColor;
out vec3 vColor;
out float vHeight;
void main() {
    vColor = aColor;
    vHeight = aPosition.z;
    gl_Position = ProjectWorld(aPosition);
}
)";

const char* const kLitFragment = R"(
in vec3 vColor;
in float vHeight;
out vec4 outColor;
void main() {
    if (vHeight < 0.0) discard;   // under the pitch
    outColor = vec4(vColor, 1.0);
}
)";

std::string WithCamera(const char* body) { return std::string("#version 330 core\n") + kCameraGlsl + body; }
std::string PixelWithCamera(const char* body, const char* defines = "") {
    return std::string("#version 330 core\n") + defines + kCameraGlsl + kPixelGlsl + body;
}

// [SECTION] Meshes

constexpr int kFloatsPerBoxVertex = 6;   // position, colour

// The box meshes take their vertices from one buffer, refilled every frame.
void SetUpBoxMesh(GlMesh& mesh) {
    glBindVertexArray(mesh.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    const GLsizei stride = GLsizei(kFloatsPerBoxVertex * sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
}

// The colour of a flat face of colour c whose outward unit normal is n: sky or ground ambient
// by how far it faces up, plus the sun.
look::Rgb LitFace(look::Rgb c, const float n[3]) {
    float sun[3];
    look::SunDirection(sun);
    const float ambient = look::kAmbientGround + (look::kAmbientSky - look::kAmbientGround) * (n[2] * 0.5f + 0.5f);
    const float k = ambient + look::kDiffuse * std::max(n[0] * sun[0] + n[1] * sun[1] + n[2] * sun[2], 0.0f);
    return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f)};
}

// Appends the six faces of a box, four corners and two triangles each.
void AppendBox(const BoxPart& box, std::vector<float>& vertices, std::vector<unsigned>& indices) {
    const Vector axes[3] = {box.forward, box.side, box.up};
    const float half[3] = {box.length * 0.5f, box.width * 0.5f, box.height * 0.5f};
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            const Vector normal = axes[axis] * float(sign);
            const float n[3] = {normal.X, normal.Y, normal.Z};
            const look::Rgb c = LitFace({box.r, box.g, box.b}, n);
            const Vector face = box.centre + normal * half[axis];
            const unsigned base = unsigned(vertices.size() / kFloatsPerBoxVertex);
            for (int corner = 0; corner < 4; ++corner) {
                const Vector p = face + axes[u] * ((corner & 1) ? half[u] : -half[u]) +
                                 axes[w] * ((corner & 2) ? half[w] : -half[w]);
                vertices.insert(vertices.end(), {p.X, p.Y, p.Z, c.r, c.g, c.b});
            }
            indices.insert(indices.end(), {base, base + 1, base + 3, base, base + 3, base + 2});
        }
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
void AppendCarParts(const CarPose& car, std::vector<BoxPart>& parts) {
    const look::Rgb body = car.local ? look::kCarLocal : look::kCarOther;
    // A point given in the car's own frame (X forward, Y across, Z up), in the world.
    auto at = [&](float x, float y, float z) { return car.location + car.forward * x + car.side * y + car.up * z; };
    auto part = [&](Vector centre, float length, float width, float height, float shade) {
        return BoxPart{centre, car.forward, car.side, car.up, length, width, height,
                       body.r * shade, body.g * shade, body.b * shade};
    };
    const Vector box = SceneFrame::kCarBoxCentre;
    parts.insert(parts.end(), {
        part(at(box.X, box.Y, box.Z), SceneFrame::kCarLength, SceneFrame::kCarWidth, SceneFrame::kCarHeight, 1.0f),
        part(at(box.X - 0.14f * SceneFrame::kCarLength, box.Y, box.Z + SceneFrame::kCarHeight * 0.5f + 9.0f),
             SceneFrame::kCarLength * 0.45f, SceneFrame::kCarWidth * 0.82f, 18.0f, 0.55f)});
    // Each wheel under its suspension's connection point, its bottom on the floor at the
    // resting height.
    constexpr float kWheelWidth = 12.0f;
    for (const Wheel& wheel : kWheels) {
        const Vector c = wheel.connection;
        parts.push_back({at(c.X, c.Y, -CarHitbox::kRestHeight + wheel.radius), car.forward, car.side, car.up,
                         2 * wheel.radius, kWheelWidth, 2 * wheel.radius, 0.08f, 0.08f, 0.09f});
    }
}

// An eye inside the ball sees nothing of it.
bool EyeInsideBall(const Camera& camera, Vector ball, float radius) {
    const double dx = double(ball.X) - camera.location.X, dy = double(ball.Y) - camera.location.Y,
                 dz = double(ball.Z) - camera.location.Z;
    return dx * dx + dy * dy + dz * dz <= double(radius) * radius * 1.0001;
}

// The screen rectangle, in whole pixels with Y down, that holds every point added to it as
// the camera projects it. A point too near the eye (or behind it) stretches it to the whole
// screen, since its neighbours may then land anywhere.
class ScreenBounds {
public:
    explicit ScreenBounds(const Camera& camera) : camera_(camera), axes_(camera.Axes()) {}

    void Add(Vector p) {
        const double* forward = axes_.forward;
        const double depth = (double(p.X) - camera_.location.X) * forward[0] +
                             (double(p.Y) - camera_.location.Y) * forward[1] +
                             (double(p.Z) - camera_.location.Z) * forward[2];
        if (!(depth > kNear)) {
            whole_ = true;
            return;
        }
        const Vector2F at = camera_.Project(p);
        minX_ = std::min(minX_, double(at.X));
        maxX_ = std::max(maxX_, double(at.X));
        minY_ = std::min(minY_, double(at.Y));
        maxY_ = std::max(maxY_, double(at.Y));
    }
    // The eight corners of a box.
    void AddBox(const BoxPart& box) {
        for (int corner = 0; corner < 8; ++corner) {
            const float l = (corner & 1 ? 0.5f : -0.5f) * box.length, w = (corner & 2 ? 0.5f : -0.5f) * box.width,
                        h = (corner & 4 ? 0.5f : -0.5f) * box.height;
            Add(box.centre + box.forward * l + box.side * w + box.up * h);
        }
    }

    struct Pixels {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // x0 <= x < x1, y0 <= y < y1
        bool Empty() const { return x0 >= x1 || y0 >= y1; }
        bool Meets(const Pixels& o) const {
            return !Empty() && !o.Empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
        }
        Pixels Around(const Pixels& o) const {
            if (Empty()) return o;
            if (o.Empty()) return *this;
            return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
        }
    };
    // Widened by a pixel on each side for the rasteriser's rounding, cut to the screen.
    Pixels Rectangle() const {
        if (whole_) return {0, 0, camera_.width, camera_.height};
        if (minX_ > maxX_) return {};
        auto cut = [](double v, int limit) { return int(std::clamp(v, 0.0, double(limit))); };
        return {cut(std::floor(minX_) - 1.0, camera_.width), cut(std::floor(minY_) - 1.0, camera_.height),
                cut(std::ceil(maxX_) + 1.0, camera_.width), cut(std::ceil(maxY_) + 1.0, camera_.height)};
    }

private:
    const Camera& camera_;
    Camera::Basis axes_;
    bool whole_ = false;
    double minX_ = HUGE_VAL, maxX_ = -HUGE_VAL, minY_ = HUGE_VAL, maxY_ = -HUGE_VAL;
};

// The corners of the polygon the ball is drawn on, as the ball's vertex shader places them
// (its outline widened a little more, for the rounding between the two computations).
std::array<Vector, kPolygonCorners> BallPolygon(const Camera& camera, Vector ball, float radius) {
    const double toBall[3] = {double(ball.X) - camera.location.X, double(ball.Y) - camera.location.Y,
                              double(ball.Z) - camera.location.Z};
    const double distance = std::sqrt(toBall[0] * toBall[0] + toBall[1] * toBall[1] + toBall[2] * toBall[2]);
    const double view[3] = {toBall[0] / distance, toBall[1] / distance, toBall[2] / distance};
    // side = view x Z (or view x X when looking almost straight up or down), up = side x view
    double side[3] = {view[1], -view[0], 0.0};
    if (std::abs(view[2]) >= 0.99) side[0] = 0.0, side[1] = view[2], side[2] = -view[1];
    const double sideLength = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
    for (double& c : side) c /= sideLength;
    const double up[3] = {side[1] * view[2] - side[2] * view[1], side[2] * view[0] - side[0] * view[2],
                          side[0] * view[1] - side[1] * view[0]};
    const double r = radius;
    const double outline = r * distance / std::sqrt(std::max(distance * distance - r * r, 1.0e-6)) +
                           distance / camera.FocalPixels();
    const double reach = outline / std::cos(std::numbers::pi / kPolygonCorners) * 1.01;
    std::array<Vector, kPolygonCorners> corners;
    for (int i = 0; i < kPolygonCorners; ++i) {
        const double angle = (i + 0.5) * 2.0 * std::numbers::pi / kPolygonCorners;
        const double x = std::cos(angle) * reach, y = std::sin(angle) * reach;
        corners[std::size_t(i)] = {float(ball.X + side[0] * x + up[0] * y), float(ball.Y + side[1] * x + up[1] * y),
                                   float(ball.Z + side[2] * x + up[2] * y)};
    }
    return corners;
}

}  // namespace

// [SECTION] Drawing

ScenePass::ScenePass()
    : backdrop_("backdrop", kFullScreenVertex, PixelWithCamera(kBackdropFragment)),
      shadow_("ball shadow", WithCamera(kShadowVertex), PixelWithCamera(kShadowFragment)),
      ball_("ball", WithCamera(kBallVertex), PixelWithCamera(kBallFragment)),
      ballAmongCars_("ball among cars", WithCamera(kBallVertex),
                     PixelWithCamera(kBallFragment, "#define AMONG_CARS\n")),
      lit_("lit", WithCamera(kLitVertex), PixelWithCamera(kLitFragment)) {
    SetUpBoxMesh(box_);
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

    // Depth is tested only where the cars are drawn, and where the ball may meet them on
    // screen, so only that part of the depth buffer is cleared: a full clear would cost as
    // much as filling the picture again. A ball clear of every car needs no depth at all.
    const float r = SceneFrame::kBallRadius;
    const bool ballShown = frame.ball && !EyeInsideBall(camera, *frame.ball, r);
    parts_.clear();
    for (const CarPose& car : frame.cars) AppendCarParts(car, parts_);
    ScreenBounds cars(camera), ball(camera);
    for (const BoxPart& part : parts_) cars.AddBox(part);
    if (ballShown)
        for (const Vector& corner : BallPolygon(camera, *frame.ball, r)) ball.Add(corner);
    const ScreenBounds::Pixels carPixels = cars.Rectangle(), ballPixels = ball.Rectangle();
    const bool ballAmongCars = ballPixels.Meets(carPixels);
    const ScreenBounds::Pixels region = ballAmongCars ? carPixels.Around(ballPixels) : carPixels;
    if (!region.Empty()) {
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        glEnable(GL_SCISSOR_TEST);
        glScissor(region.x0, camera.height - region.y1, region.x1 - region.x0, region.y1 - region.y0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    glDisable(GL_CULL_FACE);   // the game's axes are left-handed, so winding is mirrored; depth suffices
    glBindVertexArray(empty_.vertexArray);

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
        glDrawArrays(GL_TRIANGLE_FAN, 0, kPolygonCorners);
        glDisable(GL_BLEND);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    if (!parts_.empty()) {
        // All boxes in one draw.
        boxVertices_.clear();
        boxIndices_.clear();
        for (const BoxPart& part : parts_) AppendBox(part, boxVertices_, boxIndices_);
        lit_.Use();
        SetCamera(lit_, camera);
        glBindVertexArray(box_.vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, box_.vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(boxVertices_.size() * sizeof(float)), boxVertices_.data(),
                     GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(boxIndices_.size() * sizeof(unsigned)), boxIndices_.data(),
                     GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, GLsizei(boxIndices_.size()), GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(empty_.vertexArray);
    }

    // The ball last: its soft outline blends over whatever lies behind it.
    if (ballShown) {
        const Vector at = *frame.ball;
        const GlProgram& program = ballAmongCars ? ballAmongCars_ : ball_;
        if (!ballAmongCars) glDisable(GL_DEPTH_TEST);
        program.Use();
        SetCamera(program, camera);
        SetLight(program);
        SetRgb(program.Uniform("uColor"), look::kBall);
        glUniform1f(program.Uniform("uSpecular"), look::kSpecular);
        glUniform4f(program.Uniform("uSphere"), at.X, at.Y, at.Z, r);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glDrawArrays(GL_TRIANGLE_FAN, 0, kPolygonCorners);
        glDisable(GL_BLEND);
    }
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

}  // namespace testbed
