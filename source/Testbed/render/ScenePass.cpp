// The 3-D scene: sky and pitch in one full-screen pass, kept until the camera moves, the
// ball's shadow on an octagon of ground, the ball ray-traced on a single octagon, the cars as
// boxes lit per face, all in one draw. Edges are smoothed in the shaders themselves (no multisampling):
// the grid, the pitch's border and the ball's outline each compute how much of a pixel they
// cover from the screen-space rate of change of their own distance.
//
// Index of this file:
// [SECTION] Camera in GLSL: the same projection as Camera::Project
// [SECTION] Shaders (shaders/*.glsl, embedded when built)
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
#include "SceneShaders.h"

namespace testbed {

// The ball's shader raises to this power by squaring.
static_assert(look::kShininess == 40.0f, "the ball's fragment shader computes x^40 as x^32 * x^8");

// Corners of the octagon the ball and its shadow are drawn on, as PolygonCorner in GLSL places them.
constexpr int kPolygonCorners = 8;

namespace {

// [SECTION] Camera in GLSL: the same projection as Camera::Project
//
// shaders/camera.glsl projects as Camera::Project does. Camera::Project maps a world point p to screen pixels by
//   d = p - eye;  depth = d.forward;  sx = w/2 + f * d.right / depth;  sy = h/2 - f * d.up / depth.
// In clip space that is x = (2f/w) d.right, y = (2f/h) d.up, w = depth: after GL's divide and
// viewport transform the point lands on the very same pixel (GL counts rows from the bottom,
// the read-back flips them). Depth runs from kNear to kFar for the depth test only; passes
// that compute their own surface write the same depth through DepthOf.
constexpr double kNear = 5.0;
constexpr double kFar = 60000.0;

// [SECTION] Shaders (shaders/*.glsl, embedded when built)

std::string WithCamera(const char* body) { return std::string("#version 330 core\n") + shaders::kCamera + body; }
std::string PixelWithCamera(const char* body, const char* defines = "") {
    return std::string("#version 330 core\n") + defines + shaders::kCamera + shaders::kPixel + body;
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
    : backdrop_("backdrop", shaders::kFullScreenVertex, PixelWithCamera(shaders::kBackdropFragment)),
      shadow_("ball shadow", WithCamera(shaders::kShadowVertex), PixelWithCamera(shaders::kShadowFragment)),
      ball_("ball", WithCamera(shaders::kBallVertex), PixelWithCamera(shaders::kBallFragment)),
      ballAmongCars_("ball among cars", WithCamera(shaders::kBallVertex),
                     PixelWithCamera(shaders::kBallFragment, "#define AMONG_CARS\n")),
      lit_("lit", WithCamera(shaders::kLitVertex), PixelWithCamera(shaders::kLitFragment)) {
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
    CopyBackdrop(GLuint(target), camera);

    const bool ballShown = frame.ball && !EyeInsideBall(camera, *frame.ball, SceneFrame::kBallRadius);
    parts_.clear();
    for (const CarPose& car : frame.cars) AppendCarParts(car, parts_);
    const bool ballAmongCars = ClearDepthAroundCars(camera, ballShown ? &*frame.ball : nullptr);
    glDisable(GL_CULL_FACE);   // the game's axes are left-handed, so winding is mirrored; depth suffices
    glBindVertexArray(empty_.vertexArray);

    if (frame.ball) DrawShadow(camera, *frame.ball);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    if (!parts_.empty()) DrawCars(camera);
    // The ball last: its soft outline blends over whatever lies behind it.
    if (ballShown) DrawBall(camera, *frame.ball, ballAmongCars);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

// Sky and pitch are copied in whole; depth starts empty (the pitch itself needs none: what
// lies under it is cut away by the shaders). Between two renderbuffers this is a plain copy of
// memory; a blit would run a shader over every pixel.
void ScenePass::CopyBackdrop(GLuint target, const Camera& camera) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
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
        glBindFramebuffer(GL_FRAMEBUFFER, target);
    }
    glViewport(0, 0, camera.width, camera.height);
}

// Depth is tested only where the cars are drawn, and where the ball may meet them on screen,
// so only that part of the depth buffer is cleared: a full clear would cost as much as filling
// the picture again. A ball clear of every car needs no depth at all. `ball` is null when no
// ball is drawn; true when the ball may meet a car on screen.
bool ScenePass::ClearDepthAroundCars(const Camera& camera, const Vector* ball) {
    ScreenBounds cars(camera), ballBounds(camera);
    for (const BoxPart& part : parts_) cars.AddBox(part);
    if (ball)
        for (const Vector& corner : BallPolygon(camera, *ball, SceneFrame::kBallRadius)) ballBounds.Add(corner);
    const ScreenBounds::Pixels carPixels = cars.Rectangle(), ballPixels = ballBounds.Rectangle();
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
    return ballAmongCars;
}

void ScenePass::DrawShadow(const Camera& camera, Vector ball) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_ONE, GL_SRC_ALPHA, GL_ZERO, GL_ONE);
    shadow_.Use();
    SetCamera(shadow_, camera);
    SetRgb(shadow_.Uniform("uHorizon"), look::kSkyHorizon);
    glUniform2f(shadow_.Uniform("uPitchHalf"), look::kFloorHalfX, look::kFloorHalfY);
    glUniform1f(shadow_.Uniform("uFog"), look::kFogDistance);
    glUniform4f(shadow_.Uniform("uBall"), ball.X, ball.Y, ball.Z, SceneFrame::kBallRadius);
    glDrawArrays(GL_TRIANGLE_FAN, 0, kPolygonCorners);
    glDisable(GL_BLEND);
}

// All boxes in one draw.
void ScenePass::DrawCars(const Camera& camera) {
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

void ScenePass::DrawBall(const Camera& camera, Vector at, bool amongCars) {
    const GlProgram& program = amongCars ? ballAmongCars_ : ball_;
    if (!amongCars) glDisable(GL_DEPTH_TEST);
    program.Use();
    SetCamera(program, camera);
    SetLight(program);
    SetRgb(program.Uniform("uColor"), look::kBall);
    glUniform1f(program.Uniform("uSpecular"), look::kSpecular);
    glUniform4f(program.Uniform("uSphere"), at.X, at.Y, at.Z, SceneFrame::kBallRadius);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDrawArrays(GL_TRIANGLE_FAN, 0, kPolygonCorners);
    glDisable(GL_BLEND);
}

}  // namespace testbed
