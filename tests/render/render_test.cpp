// Headless renderer: pixels of the scene, of canvas lines and of ImGui, and the picture files.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>
#include <webp/demux.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "Testbed/render/AnimationWorker.h"
#include "Testbed/render/ContactSheet.h"
#include "Testbed/render/HeadlessTarget.h"
#include "Testbed/render/PngFile.h"
#include "Testbed/render/Renderer.h"
#include "Testbed/render/SceneLook.h"
#include "Testbed/render/WebpAnimation.h"

namespace testbed {
namespace {

constexpr float kR = SceneFrame::kBallRadius;

struct Rgba {
    int r, g, b, a;
};

Rgba At(const Image& image, int x, int y) {
    const std::uint8_t* p = image.Pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}
Rgba At(const Image& image, Vector2F screen) { return At(image, int(std::floor(screen.X)), int(std::floor(screen.Y))); }

::testing::AssertionResult Near(Rgba got, Rgba want, int tolerance) {
    const int worst = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b),
                                std::abs(got.a - want.a)});
    if (worst <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << got.r << "," << got.g << "," << got.b << "," << got.a
                                         << ") wanted (" << want.r << "," << want.g << "," << want.b << ","
                                         << want.a << ") +-" << tolerance;
}

Rgba ToRgba(look::Rgb c) {
    return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)), 255};
}

// Ball up in the air, one car of each kind on the ground, the default camera behind them.
// A car on its wheels, its nose turned `yawDegrees` from +X towards +Y.
CarPose Standing(Vector origin, float yawDegrees, bool local) {
    const float yaw = yawDegrees * std::numbers::pi_v<float> / 180.0f;
    return {origin, {std::cos(yaw), std::sin(yaw), 0.0f}, {-std::sin(yaw), std::cos(yaw), 0.0f}, {0.0f, 0.0f, 1.0f}, local};
}

SceneFrame SampleScene() {
    SceneFrame frame;
    frame.ball = Vector{0.0f, 0.0f, 260.0f};
    frame.cars = {Standing({-700.0f, -260.0f, 17.0f}, 25.0f, true), Standing({500.0f, 420.0f, 17.0f}, 200.0f, false)};
    return frame;
}

// The ring around the ball as the overlay draws it: 42 segments overlapping at each joint.
std::vector<DrawnLine> Ring(const SceneFrame& frame, float heightAboveBottom, LinearColor color) {
    const Vector c = *frame.ball;
    const float h = kR - heightAboveBottom;
    const float radius = std::sqrt(kR * kR - h * h) + 2.0f;
    const float z = c.Z - kR + heightAboveBottom;
    const float step = 2.0f * std::numbers::pi_v<float> / 42.0f;
    std::vector<DrawnLine> lines;
    for (int i = 0; i < 42; ++i) {
        const float a0 = float(i) * step - step / 20.0f, a1 = float(i + 1) * step + step / 20.0f;
        const Vector p0{std::cos(a0) * radius + c.X, std::sin(a0) * radius + c.Y, z};
        const Vector p1{std::cos(a1) * radius + c.X, std::sin(a1) * radius + c.Y, z};
        lines.push_back({frame.camera.Project(p0), frame.camera.Project(p1), 8.0f, color});
    }
    return lines;
}

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        target = std::make_unique<HeadlessTarget>(1280, 720);
        renderer = std::make_unique<Renderer>();
    }
    static void TearDownTestSuite() {
        renderer.reset();
        target.reset();
    }
    static Image Render(const SceneFrame& frame, ImDrawData* ui = nullptr) {
        target->MakeCurrent();
        renderer->Draw(frame, ui, *target);
        return target->ReadPixels();
    }
    static inline std::unique_ptr<HeadlessTarget> target;
    static inline std::unique_ptr<Renderer> renderer;
};

TEST_F(RenderTest, CanvasLineHasExactColourInsideAndTouchesNothingOutside) {
    struct Case {
        const char* name;
        DrawnLine line;
    };
    const Case cases[] = {
        {"horizontal", {{100.5f, 100.0f}, {400.5f, 100.0f}, 8.0f, {255, 0, 255, 255}}},
        {"vertical", {{900.0f, 50.0f}, {900.0f, 650.0f}, 3.0f, {12, 200, 99, 255}}},
        {"diagonal", {{200.0f, 600.0f}, {600.0f, 300.0f}, 12.0f, {250, 250, 10, 255}}},
        {"over the ball", {{600.0f, 330.0f}, {700.0f, 330.0f}, 6.0f, {1, 2, 3, 255}}},
    };
    const SceneFrame bare = SampleScene();
    const Image without = Render(bare);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneFrame frame = bare;
        frame.lines = {c.line};
        const Image with = Render(frame);
        const float dx = c.line.to.X - c.line.from.X, dy = c.line.to.Y - c.line.from.Y;
        const float length = std::hypot(dx, dy), ux = dx / length, uy = dy / length;
        const Vector2F middle{(c.line.from.X + c.line.to.X) / 2, (c.line.from.Y + c.line.to.Y) / 2};
        const Rgba colour{int(c.line.color.R), int(c.line.color.G), int(c.line.color.B), 255};
        EXPECT_TRUE(Near(At(with, middle), colour, 0)) << "middle";
        const float side = c.line.width / 2 + 1.5f;
        const Vector2F outside[] = {{middle.X - uy * side, middle.Y + ux * side},
                                    {middle.X + uy * side, middle.Y - ux * side},
                                    {c.line.to.X + ux * 1.5f, c.line.to.Y + uy * 1.5f},        // butt end
                                    {c.line.from.X - ux * 1.5f, c.line.from.Y - uy * 1.5f}};
        for (const Vector2F p : outside) EXPECT_TRUE(Near(At(with, p), At(without, p), 0)) << p.X << "," << p.Y;
    }
}

// Shading of the ball and the cars' roofs, against the same light computed here.
TEST_F(RenderTest, SceneIsShadedWhereTheCameraProjectsIt) {
    const SceneFrame frame = SampleScene();
    const Image image = Render(frame);
    const Camera& cam = frame.camera;
    const Camera::Basis b = cam.Axes();
    const double f = cam.FocalPixels();
    const Vector ball = *frame.ball;

    // Colour the ball must have at a pixel: cast the pixel-centre ray and shade where it hits.
    auto ballAt = [&](Vector2F screen) -> std::optional<Rgba> {
        const double px = std::floor(screen.X) + 0.5, py = std::floor(screen.Y) + 0.5;
        double d[3];
        for (int i = 0; i < 3; ++i)
            d[i] = b.forward[i] * f + b.right[i] * (px - cam.width / 2.0) + b.up[i] * (cam.height / 2.0 - py);
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (double& v : d) v /= len;
        const double o[3] = {double(cam.location.X) - ball.X, double(cam.location.Y) - ball.Y,
                             double(cam.location.Z) - ball.Z};
        const double bq = o[0] * d[0] + o[1] * d[1] + o[2] * d[2];
        const double disc = bq * bq - (o[0] * o[0] + o[1] * o[1] + o[2] * o[2] - double(kR) * kR);
        if (disc < 0) return std::nullopt;
        const double t = -bq - std::sqrt(disc);
        float n[3], e[3];
        for (int i = 0; i < 3; ++i) {
            n[i] = float((o[i] + t * d[i]) / kR);
            e[i] = float(-d[i]);
        }
        return ToRgba(look::ShadeBall(n, e));
    };
    const Vector right{float(b.right[0]), float(b.right[1]), float(b.right[2])};
    const Vector up{float(b.up[0]), float(b.up[1]), float(b.up[2])};
    struct Probe {
        const char* name;
        Vector world;
    };
    const Probe onBall[] = {{"centre", ball},
                            {"lit upper left", ball + up * (0.6f * kR) - right * (0.4f * kR)},
                            {"shaded lower right", ball - up * (0.6f * kR) + right * (0.5f * kR)}};
    for (const Probe& p : onBall) {
        SCOPED_TRACE(p.name);
        const auto want = ballAt(cam.Project(p.world));
        ASSERT_TRUE(want.has_value());
        EXPECT_TRUE(Near(At(image, cam.Project(p.world)), *want, 3));
    }
    // Just outside the silhouette there is no ball colour.
    for (const Vector side : {right, right * -1.0f, up}) {
        const Vector2F s = cam.Project(ball + side * (1.2f * kR));
        ASSERT_FALSE(ballAt(s).has_value());
        const auto rim = ballAt(cam.Project(ball + side * (0.9f * kR)));
        ASSERT_TRUE(rim.has_value());
        EXPECT_FALSE(Near(At(image, s), *rim, 12)) << "outside the silhouette at " << s.X << "," << s.Y;
    }

    // A roof lit from above: colour * (ambient facing up + diffuse * sun height).
    float sun[3];
    look::SunDirection(sun);
    for (const CarPose& car : frame.cars) {
        SCOPED_TRACE(car.local ? "local car" : "other car");
        const look::Rgb base = car.local ? look::kCarLocal : look::kCarOther;
        const float k = look::kAmbientSky + look::kDiffuse * sun[2];
        const Vector box = SceneFrame::kCarBoxCentre;
        // A roof point near the nose (a tenth of the half length in from it), clear of the cabin
        // set back from it, whose top hides the roof behind it from this camera.
        const Vector nose = car.location + car.forward * (box.X + 0.45f * SceneFrame::kCarLength) +
                            car.up * (box.Z + SceneFrame::kCarHeight / 2);
        EXPECT_TRUE(Near(At(image, cam.Project(nose)), ToRgba({base.r * k, base.g * k, base.b * k}), 3));
    }
}

TEST_F(RenderTest, OverlappingRingSegmentsLeaveNoGapAndFrameRepeatsExactly) {
    SceneFrame frame = SampleScene();
    // From above, so the ring is a wide ellipse and every joint shows.
    frame.camera.location = {-450.0f, -250.0f, 900.0f};
    frame.camera.LookAt(*frame.ball);
    const LinearColor ringColour{0, 255, 128, 255};
    frame.lines = Ring(frame, 30.0f, ringColour);
    const Image image = Render(frame);

    const Vector c = *frame.ball;
    const float h = kR - 30.0f, radius = std::sqrt(kR * kR - h * h) + 2.0f, z = c.Z - kR + 30.0f;
    int gaps = 0;
    for (int k = 0; k < 3600; ++k) {
        const float a = float(k) * 2.0f * std::numbers::pi_v<float> / 3600.0f;
        const Vector2F s = frame.camera.Project({std::cos(a) * radius + c.X, std::sin(a) * radius + c.Y, z});
        if (!Near(At(image, s), {0, 255, 128, 255}, 0)) {
            ADD_FAILURE() << "gap at angle step " << k << " pixel " << s.X << "," << s.Y;
            if (++gaps == 5) break;
        }
    }
    EXPECT_FALSE(Near(At(image, frame.camera.Project(c)), {0, 255, 128, 255}, 40)) << "ring must not fill its middle";

    const Image again = Render(frame);
    EXPECT_TRUE(image.rgba == again.rgba) << "the same frame drew different pixels";
}

// A car and the ball on the same pixels: the nearer one shows there, whole.
TEST_F(RenderTest, NearerOfBallAndCarShowsWhereTheyMeet) {
    struct Case {
        const char* name;
        float alongSight;   // where the car's box centre sits on the line of sight to the ball, 1 = at the ball
        bool carInFront;
    };
    const Case cases[] = {{"car in front of the ball", 0.5f, true}, {"car behind the ball", 1.6f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneFrame ballOnly;
        ballOnly.ball = Vector{0.0f, 0.0f, kR};
        const Vector eye = ballOnly.camera.location;
        const Vector boxCentre = eye + (*ballOnly.ball - eye) * c.alongSight;
        SceneFrame carOnly;
        carOnly.cars = {Standing(boxCentre - SceneFrame::kCarBoxCentre, 0.0f, true)};
        SceneFrame both = ballOnly;
        both.cars = carOnly.cars;
        const Vector2F sight = ballOnly.camera.Project(*ballOnly.ball);
        const Rgba withBall = At(Render(ballOnly), sight), withCar = At(Render(carOnly), sight);
        ASSERT_FALSE(Near(withBall, withCar, 12)) << "ball and car must look different there";
        EXPECT_TRUE(Near(At(Render(both), sight), c.carInFront ? withCar : withBall, 0));
    }
}

// Each frame clears depth only where it tests it: whatever an earlier frame left in the depth
// buffer must hide nothing in the next one.
TEST_F(RenderTest, FrameDoesNotDependOnTheFrameBefore) {
    const SceneFrame frame = SampleScene();
    const Image alone = Render(frame);
    // A car close to the eye, right in front of where the ball is, and nothing else.
    SceneFrame before = frame;
    before.ball.reset();
    const Vector eye = frame.camera.location;
    before.cars = {Standing(eye + (*frame.ball - eye) * 0.25f, 90.0f, true)};
    const Image blocking = Render(before);
    const Vector2F ball = frame.camera.Project(*frame.ball);
    ASSERT_FALSE(Near(At(blocking, ball), At(alone, ball), 12)) << "the car must cover the ball's pixels";
    const Image after = Render(frame);
    EXPECT_TRUE(after.rgba == alone.rgba) << "the frame before changed this frame's pixels";
}

TEST_F(RenderTest, ImGuiDrawDataIsDrawnOverTheFrame) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 720);
    io.IniFilename = nullptr;
    target->MakeCurrent();
    renderer->InitImGuiBackend();
    renderer->BeginImGuiFrame();
    ImGui::NewFrame();
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(40, 40), ImVec2(140, 90), IM_COL32(17, 34, 221, 255));
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(200, 40), ImVec2(300, 90), IM_COL32(255, 0, 0, 128));
    ImGui::Render();
    SceneFrame frame = SampleScene();
    frame.lines = {{{30, 65}, {150, 65}, 4, {255, 0, 0, 255}}};   // under the UI
    const Image under = Render(frame);
    const Image image = Render(frame, ImGui::GetDrawData());
    renderer->ShutdownImGuiBackend();
    ImGui::DestroyContext(context);

    EXPECT_TRUE(Near(At(image, 90, 50), {17, 34, 221, 255}, 0)) << "inside the UI rectangle";
    EXPECT_TRUE(Near(At(image, 90, 65), {17, 34, 221, 255}, 0)) << "UI covers the canvas line";
    EXPECT_TRUE(Near(At(image, 145, 65), {255, 0, 0, 255}, 0)) << "canvas line beside the UI";
    // Half-transparent UI mixes its colour half and half into the picture, which stays opaque.
    const Rgba sky = At(under, 250, 60);
    EXPECT_TRUE(Near(At(image, 250, 60), {(255 + sky.r) / 2, sky.g / 2, sky.b / 2, 255}, 2)) << "translucent UI";
}

TEST_F(RenderTest, MismatchedCameraSizeIsRefused) {
    SceneFrame frame = SampleScene();
    frame.camera.width = 640;
    try {
        Render(frame);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "camera is 640x720 but the render target is 1280x720");
    }
}

class PictureFileTest : public RenderTest {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("orbwick-render-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        SceneFrame frame = SampleScene();
        frame.lines = Ring(frame, 30.0f, {255, 200, 0, 255});
        for (int i = 0; i < 3; ++i) {
            frame.ball->Y = -150.0f + 150.0f * float(i);
            frame.lines = Ring(frame, 30.0f, {255, 200, 0, 255});
            frames.push_back(Render(frame));
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::vector<Image> frames;
};

TEST_F(PictureFileTest, PngDecodesToTheSamePixels) {
    struct Case {
        const char* name;
        PngSettings settings;
    };
    const Case cases[] = {{"default", {}}, {"sub filter", {1, 1}}, {"up filter, harder", {6, 2}}, {"stored", {0, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "frame.png";
        ASSERT_FALSE(WritePng(frames[1], path, c.settings));
        int w = 0, h = 0, n = 0;
        std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(path.c_str(), &w, &h, &n, 4), stbi_image_free);
        ASSERT_TRUE(pixels) << stbi_failure_reason();
        ASSERT_EQ(w, 1280);
        ASSERT_EQ(h, 720);
        EXPECT_TRUE(std::equal(frames[1].rgba.begin(), frames[1].rgba.end(), pixels.get()));
    }
    // A picture 2x2 of known bytes, so that a filter against the wrong neighbour would show.
    Image tiny(2, 2);
    tiny.rgba = {10, 200, 30, 255, 250, 5, 31, 128, 0, 255, 1, 254, 77, 66, 55, 44};
    for (int filter : {0, 1, 2}) {
        const auto bytes = EncodePng(tiny, {1, filter});
        ASSERT_TRUE(bytes) << "filter " << filter << ": " << bytes.refusal().Message();
        int w = 0, h = 0, n = 0;
        std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
            stbi_load_from_memory(bytes->data(), int(bytes->size()), &w, &h, &n, 4), stbi_image_free);
        ASSERT_TRUE(pixels) << "filter " << filter << ": " << stbi_failure_reason();
        EXPECT_TRUE(std::equal(tiny.rgba.begin(), tiny.rgba.end(), pixels.get())) << "filter " << filter;
    }
}

// A picture whose pixels do not fill it, or settings out of range, are refused with what is
// wrong, as a picture that cannot be written (exit 2), and WritePng leaves no file.
TEST_F(PictureFileTest, PngOfABadPictureOrBadSettingsIsRefused) {
    const Image tiny(2, 2), empty;
    Image byteShort(2, 2);
    byteShort.rgba.pop_back();
    struct Case {
        const char* name;
        const Image& image;
        PngSettings settings;
        const char* reason;
    };
    const Case cases[] = {
        {"filter past up", tiny, {1, 4}, "cannot encode PNG: level 1 (0-9) or filter 4 (0-2) out of range"},
        {"level past zlib's best", tiny, {10, 0}, "cannot encode PNG: level 10 (0-9) or filter 0 (0-2) out of range"},
        {"a negative level", tiny, {-1, 0}, "cannot encode PNG: level -1 (0-9) or filter 0 (0-2) out of range"},
        {"a byte short", byteShort, {}, "cannot encode PNG: picture of 2x2 has 15 bytes"},
        {"no pixels", empty, {}, "cannot encode PNG: picture of 0x0 has 0 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = EncodePng(c.image, c.settings);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.refusal().Message(), c.reason);
        EXPECT_EQ(bytes.refusal().ExitStatus(), 2);
        const auto path = dir / "refused.png";
        const MaybeRefused written = WritePng(c.image, path, c.settings);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->Message(), c.reason);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(PictureFileTest, WebpAnimationDecodesFrameByFrame) {
    struct Case {
        const char* name;
        WebpOptions options;
        double meanError;   // average absolute difference per component allowed
    };
    const Case cases[] = {{"lossy", {}, 3.0}, {"lossless", {.lossless = true, .quality = 20, .method = 0}, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebpAnimation animation(1280, 720, c.options);
        for (const Image& f : frames) ASSERT_FALSE(animation.Add(f, 100));
        const auto path = dir / (std::string(c.name) + ".webp");
        ASSERT_FALSE(animation.Write(path));

        std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        WebPData data{bytes.data(), bytes.size()};
        WebPAnimDecoderOptions options;
        WebPAnimDecoderOptionsInit(&options);
        options.color_mode = MODE_RGBA;
        std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                             WebPAnimDecoderDelete);
        ASSERT_TRUE(decoder);
        WebPAnimInfo info;
        ASSERT_TRUE(WebPAnimDecoderGetInfo(decoder.get(), &info));
        EXPECT_EQ(info.canvas_width, 1280u);
        EXPECT_EQ(info.canvas_height, 720u);
        ASSERT_EQ(info.frame_count, 3u);
        for (int i = 0; i < 3; ++i) {
            std::uint8_t* rgba = nullptr;
            int timestamp = 0;
            ASSERT_TRUE(WebPAnimDecoderGetNext(decoder.get(), &rgba, &timestamp));
            EXPECT_EQ(timestamp, 100 * (i + 1));
            double error = 0;
            for (std::size_t k = 0; k < frames[i].rgba.size(); ++k) error += std::abs(int(rgba[k]) - frames[i].rgba[k]);
            EXPECT_LE(error / double(frames[i].rgba.size()), c.meanError) << "frame " << i;
        }
    }
}

// Encoding on the worker thread gives the very file the calling thread would, and a frame the
// encoder refuses comes back to the caller as a value, from Write and from every later Add.
TEST_F(PictureFileTest, AnimationWorkerWritesTheSameBytesAndReportsFailures) {
    auto read = [](const std::filesystem::path& path) {
        std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
        std::FILE* file = std::fopen(path.c_str(), "rb");
        EXPECT_TRUE(file);
        if (file) {
            EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
            std::fclose(file);
        }
        return bytes;
    };
    WebpAnimation direct(1280, 720);
    AnimationWorker worker(1280, 720, 2);
    for (int i = 0; i < 7; ++i) {   // more frames than the queue holds
        ASSERT_FALSE(direct.Add(frames[std::size_t(i % 3)], 40 + i));
        ASSERT_FALSE(worker.Add(frames[std::size_t(i % 3)], 40 + i));
    }
    ASSERT_FALSE(direct.Write(dir / "direct.webp"));
    ASSERT_FALSE(worker.Write(dir / "worker.webp"));
    const auto expected = read(dir / "direct.webp");
    EXPECT_GT(expected.size(), 1000u);
    EXPECT_TRUE(read(dir / "worker.webp") == expected);

    AnimationWorker failing(1280, 720, 1);
    EXPECT_FALSE(failing.Add(frames[0], 40));
    EXPECT_FALSE(failing.Add(Image(640, 360), 40));   // queued; the encoder refuses it on its thread
    const MaybeRefused refused = failing.Write(dir / "failing.webp");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Message(), "WebP: frame of 640x360 in an animation of 1280x720");
    EXPECT_EQ(refused->ExitStatus(), 2);
    const MaybeRefused later = failing.Add(frames[1], 40);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->Message(), refused->Message());
    EXPECT_FALSE(std::filesystem::exists(dir / "failing.webp"));
}

TEST_F(PictureFileTest, ContactSheetPlacesScaledFramesInAGrid) {
    const Image sheet = ContactSheet({&frames[0], &frames[1], &frames[2]}, {.columns = 2, .cellWidth = 320, .gap = 4});
    ASSERT_EQ(sheet.width, 2 * 320 + 3 * 4);
    ASSERT_EQ(sheet.height, 2 * 180 + 3 * 4);
    // A flat region of each frame (upper sky, where nothing else is drawn) lands in its cell.
    const int cells[3][2] = {{4, 4}, {328, 4}, {4, 188}};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(At(sheet, cells[i][0] + 160, cells[i][1] + 10), At(frames[i], 640, 40), 3)) << "cell " << i;
    EXPECT_TRUE(Near(At(sheet, 328 + 160, 188 + 90), {24, 24, 24, 255}, 0)) << "empty fourth cell";
}

// The default sheet's frames for runs of every length, the long runs of many large `frames`
// lines included: each row is checked against the same spread worked out in 128 bits.
__extension__ typedef __int128 Wide;  // the oracle's width, past every 64-bit product

TEST(ContactSheetFrames, SpreadEvenlyOverRunsOfAnyLength) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const struct {
        int64_t planned;
        int count;
        size_t expectedCount;
    } cases[] = {
        {0, 8, 0},                      // nothing runs: no sheet
        {-5, 8, 0},
        {100, 0, 0},
        {1, 8, 1},
        {3, 8, 3},                      // fewer frames than cells: every frame
        {8, 8, 8},
        {241, 8, 8},
        {400'000'000, 8, 8},            // 40 lines of `frames 10000000`: (planned - 1) * 7 leaves int
        {3'000'000'000, 8, 8},          // 300 such lines: the plan itself leaves int
        {kMax / 7 + 2, 8, 8},           // (planned - 1) * 7 just leaves the 64-bit range
        {kMax, 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.planned) + " frames, " + std::to_string(c.count) + " cells");
        const std::vector<int64_t> frames = SpreadFrames(c.planned, c.count);
        ASSERT_EQ(frames.size(), c.expectedCount);
        if (frames.empty()) continue;
        EXPECT_EQ(frames.front(), 1);
        EXPECT_EQ(frames.back(), c.planned);
        const Wide span = c.planned - 1, gaps = std::max<Wide>(1, Wide(frames.size()) - 1);
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], int64_t(1 + span * Wide(i) / gaps)) << "frame " << i;
    }
}

// A picture file that cannot be written is refused by value, naming the file and the reason,
// with the exit status of an output that cannot be written.
TEST_F(PictureFileTest, UnwritableFilesAreRefusedWithPathAndReason) {
    std::filesystem::create_directories(dir / "taken.png");
    std::filesystem::create_directories(dir / "taken.webp");
    const struct {
        const char* label;
        bool animation;                 // the WebP animation, else a PNG
        std::filesystem::path path;
        const char* reason;
    } cases[] = {
        {"PNG in a missing folder", false, dir / "missing" / "frame.png", "No such file or directory"},
        {"PNG where a folder stands", false, dir / "taken.png", "Is a directory"},
        {"PNG on a full device", false, "/dev/full", "No space left on device"},
        {"animation in a missing folder", true, dir / "missing" / "animation.webp", "No such file or directory"},
        {"animation where a folder stands", true, dir / "taken.webp", "Is a directory"},
        {"animation on a full device", true, "/dev/full", "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MaybeRefused refused;
        if (c.animation) {
            WebpAnimation animation(1280, 720);
            ASSERT_FALSE(animation.Add(frames[0], 100));
            EXPECT_NO_THROW(refused = animation.Write(c.path));
        } else {
            EXPECT_NO_THROW(refused = WritePng(frames[0], c.path));
        }
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->Message(), std::string("cannot write ") + (c.animation ? "WebP animation" : "PNG") + " '" +
                                          c.path.string() + "': " + c.reason);
        EXPECT_EQ(refused->ExitStatus(), 2);
    }
}

}  // namespace
}  // namespace testbed
