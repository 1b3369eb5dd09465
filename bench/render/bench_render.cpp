// Headless rendering speed at 1280x720, and the cost of turning a frame into a picture file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "Testbed/render/HeadlessTarget.h"
#include "Testbed/render/PngFile.h"
#include "Testbed/render/Renderer.h"
#include "Testbed/render/WebpAnimation.h"

namespace {

using namespace testbed;

// A typical overlay frame: ball, two cars, the 42-segment ring and one touch cross.
SceneFrame TypicalFrame() {
    SceneFrame frame;
    frame.ball = Vector{0.0f, 0.0f, 260.0f};
    frame.cars = {{{-700.0f, -260.0f, 18.0f}, 25.0f, true}, {{500.0f, 420.0f, 18.0f}, 200.0f, false}};
    const float r = SceneFrame::kBallRadius, h = r - 30.0f, radius = std::sqrt(r * r - h * h) + 2.0f;
    const float z = frame.ball->Z - r + 30.0f, step = 2.0f * std::numbers::pi_v<float> / 42.0f;
    for (int i = 0; i < 42; ++i) {
        const float a0 = float(i) * step - step / 20.0f, a1 = float(i + 1) * step + step / 20.0f;
        frame.lines.push_back({frame.camera.Project({std::cos(a0) * radius, std::sin(a0) * radius, z}),
                               frame.camera.Project({std::cos(a1) * radius, std::sin(a1) * radius, z}), 8.0f,
                               {255, 255, 0, 255}});
    }
    const Vector2F s = frame.camera.Project({-60.0f, 30.0f, 200.0f});
    frame.lines.push_back({{s.X - 8, s.Y}, {s.X + 8, s.Y}, 4.0f, {0, 255, 0, 255}});
    frame.lines.push_back({{s.X, s.Y - 8}, {s.X, s.Y + 8}, 4.0f, {0, 255, 0, 255}});
    return frame;
}

struct Rig {
    HeadlessTarget target{1280, 720};
    std::unique_ptr<Renderer> renderer;
};

Rig& SharedRig() {
    static Rig rig;
    return rig;
}

// Frames per second drawn and read back (the picture as a file writer would receive it).
// Argument: MSAA samples of the scene.
void BM_HeadlessFrame(benchmark::State& state) {
    Rig& rig = SharedRig();
    rig.target.MakeCurrent();
    Renderer renderer(RendererOptions{.sceneSamples = int(state.range(0))});
    const SceneFrame frame = TypicalFrame();
    for (auto _ : state) {
        renderer.Draw(frame, nullptr, rig.target);
        Image image = rig.target.ReadPixels();
        benchmark::DoNotOptimize(image.rgba.data());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two different frames (the ball moved), so that encoders cannot skip a repeated picture.
const Image& SampleImage(int which = 0) {
    static const std::vector<Image> images = [] {
        Rig& rig = SharedRig();
        rig.target.MakeCurrent();
        Renderer renderer;
        std::vector<Image> out;
        for (float y : {0.0f, 120.0f}) {
            SceneFrame frame = TypicalFrame();
            frame.ball->Y = y;
            renderer.Draw(frame, nullptr, rig.target);
            out.push_back(rig.target.ReadPixels());
        }
        return out;
    }();
    return images[std::size_t(which)];
}

// PNG encoding of one 1280x720 frame. Arguments: compression level, row filter (-1 = stb picks per row).
// The first pair is what WritePng uses; (8, -1) is stb's default.
void BM_EncodePng(benchmark::State& state) {
    const Image& image = SampleImage();
    const PngSettings settings{.compressionLevel = int(state.range(0)), .filter = int(state.range(1))};
    std::size_t size = 0;
    for (auto _ : state) size = EncodePng(image, settings).size();
    state.counters["KiB"] = double(size) / 1024.0;
}
BENCHMARK(BM_EncodePng)
    ->Args({PngSettings{}.compressionLevel, PngSettings{}.filter})
    ->Args({5, -1})
    ->Args({8, -1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One frame added to an animated WebP with the default (lossy) settings.
void BM_WebpAddFrame(benchmark::State& state) {
    WebpAnimation animation(SampleImage().width, SampleImage().height);
    int n = 0;
    for (auto _ : state) animation.Add(SampleImage(n++ % 2), 16);
}
BENCHMARK(BM_WebpAddFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
