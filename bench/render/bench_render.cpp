// Headless rendering speed at 1280x720 against its floor, and the cost of turning a frame
// into a picture file.
//
// HeadlessFrame draws a frame of the default scenario as the demo draws it (scene, ring,
// crosses, status panel) and reads it back; ClearReadback only clears the picture and reads
// it back, which every frame has to do too. Their ratio holds on any machine; frames/s is
// reported beside each.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "Testbed/app/FrameCapture.h"
#include "Testbed/app/FreePlay.h"
#include "Testbed/window/DriverInput.h"
#include "Testbed/window/StatusPanel.h"
#include "Testbed/ui/SessionWithPage.h"
#include "Testbed/render/GlApi.h"
#include "Testbed/render/HeadlessTarget.h"
#include "Testbed/render/PngFile.h"
#include "Testbed/render/Renderer.h"
#include "Testbed/render/WebpAnimation.h"
#include "Testbed/render/WorldScene.h"
#include "Testbed/script/ScriptRun.h"
#include "Testbed/ui/PageCommands.h"

namespace {

using namespace testbed;

// Frame of the default scenario with two crosses on the ball, the ring and the car.
constexpr int kScenarioFrame = 100;

// The default scenario run up to kScenarioFrame, with the picture and the status panel of
// that frame kept, and the GL and ImGui state the demo has while it renders.
struct Rig {
    Rig() : assembled(SessionOptions{ORBWICK_PLUGIN_DIR, false}), session(assembled.session()), page(assembled.page()),
            target(1280, 720) {
        std::ifstream file(ORBWICK_SCENARIO);
        std::stringstream text;
        text << file.rdbuf();
        auto script = assembled.Parse(text.str());
        if (!script) std::abort();
        page.SetBeforeFirstUiFrame([this] {
            target.MakeCurrent();
            ImGui::SetCurrentContext(page.ui().Context());
            renderer.InitImGuiBackend();
            renderer.BeginImGuiFrame();
        });
        page.SetWindowOwnsUiFrames(true);
        page.SetExtraUi([this] { DrawStatusPanel(status); });
        session.AddFrameObserver([this](Session& s) {
            if (s.frame() != kScenarioFrame) return;
            Host& host = s.host();
            frame = SceneOf(host.world(), host.camera(), host.journal().entries());
            status = StatusOf(s, host.journal().entries());
        });
        // Runs to the end; the frame of interest was kept on the way.
        if (RunToEnd(*script, session)) std::abort();
        for (int i = 0; i < 3; ++i) page.DrawUiFrame();   // auto-sized windows settle
    }
    ~Rig() {
        target.MakeCurrent();
        renderer.ShutdownImGuiBackend();
    }

    void Draw() {
        page.DrawUiFrame();
        renderer.Draw(frame, page.ui().DrawData(), target);
    }

    ui::SessionWithPage assembled;
    Session& session;
    ui::SessionPage& page;
    HeadlessTarget target;
    Renderer renderer;
    SceneFrame frame;
    StatusFacts status;
};

Rig& SharedRig() {
    static Rig rig;
    return rig;
}

void FramesPerSecond(benchmark::State& state) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// One frame of free play as the live window makes it (first: a host of its own, while no
// other lives): the driver's controls line when it changed,
// one game frame of 1/60 s (two physics ticks, the plug-in's pass), the scene taken from the
// world and the record, the UI frame (status panel) and the picture drawn at 1280x720 and
// read back (which waits for the drawing to finish). Every 5 s the car drives at the ball from
// 1200 away with boost, swings, jumps, and is put back.
void FreePlayFrame(benchmark::State& state) {
    ui::SessionWithPage assembled(SessionOptions{ORBWICK_PLUGIN_DIR, false});
    Session& session = assembled.session();
    ui::SessionPage& page = assembled.page();
    HeadlessTarget target(1280, 720);
    Renderer renderer;
    SceneFrame frame;
    StatusFacts status;
    page.SetBeforeFirstUiFrame([&] {
        target.MakeCurrent();
        ImGui::SetCurrentContext(page.ui().Context());
        renderer.InitImGuiBackend();
        renderer.BeginImGuiFrame();
    });
    page.SetWindowOwnsUiFrames(true);
    page.SetExtraUi([&] { DrawStatusPanel(status); });
    session.AddFrameObserver([&](Session& s) {
        Host& host = s.host();
        frame = SceneOf(host.world(), host.camera(), host.journal().entries());
        status = StatusOf(s, host.journal().entries(), status);
    });
    auto run = [&](const std::string& text) {
        auto script = assembled.Parse(text);
        if (!script || RunToEnd(*script, session)) std::abort();
    };
    run(FreePlaySetUp(assembled, {}) + "car place 0 -1200 17.032 90 0 0\n");
    std::string held = "controls none";
    Image image;
    int64_t k = 0;
    for (auto _ : state) {
        ++k;
        const int64_t t = k % 300;  // a run at the ball, a swing, a jump and boost on the way
        CarControls c{.throttle = 1, .steer = t < 100 ? 0.0f : 0.6f, .jump = t >= 150 && t < 158, .boost = t < 40};
        const std::string line = ControlsLine(World::kLocalCarName, c);
        if (line != held) run(line), held = line;
        run("frames 1 16666667ns");
        page.DrawUiFrame();
        renderer.Draw(frame, page.ui().DrawData(), target);
        target.ReadPixels(image);
        benchmark::DoNotOptimize(image.rgba.data());
        if (t == 299) run("car place 0 -1200 17.032 90 0 0\nball place 0 0 92.75\n");
    }
    FramesPerSecond(state);
    state.counters["hits"] = double(session.hitsFired());
    target.MakeCurrent();
    renderer.ShutdownImGuiBackend();
}
BENCHMARK(FreePlayFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void HeadlessFrame(benchmark::State& state) {
    Rig& rig = SharedRig();
    rig.target.MakeCurrent();
    Image image;
    for (auto _ : state) {
        rig.Draw();
        rig.target.ReadPixels(image);
        benchmark::DoNotOptimize(image.rgba.data());
    }
    FramesPerSecond(state);
}
BENCHMARK(HeadlessFrame)->Unit(benchmark::kMillisecond)->UseRealTime();


void ClearReadback(benchmark::State& state) {
    Rig& rig = SharedRig();
    rig.target.MakeCurrent();
    Image image;
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, rig.target.Framebuffer());
        glClearColor(0.2f, 0.3f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        rig.target.ReadPixels(image);
        benchmark::DoNotOptimize(image.rgba.data());
    }
    FramesPerSecond(state);
}
BENCHMARK(ClearReadback)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two different frames (the ball moved), so that encoders cannot skip a repeated picture.
const Image& SampleImage(int which = 0) {
    static const std::vector<Image> images = [] {
        Rig& rig = SharedRig();
        rig.target.MakeCurrent();
        std::vector<Image> out;
        const SceneFrame kept = rig.frame;
        for (float dy : {0.0f, 120.0f}) {
            rig.frame.ball->Y += dy;
            rig.Draw();
            out.push_back(rig.target.ReadPixels());
        }
        rig.frame = kept;
        return out;
    }();
    return images[std::size_t(which)];
}

// PNG encoding of one 1280x720 frame as WritePng does it.
void EncodePngFrame(benchmark::State& state) {
    const Image& image = SampleImage();
    std::size_t size = 0;
    for (auto _ : state) size = EncodePng(image)->size();
    state.counters["KiB"] = double(size) / 1024.0;
}
BENCHMARK(EncodePngFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame added to an animated WebP with the default (lossy) settings.
void WebpAddFrame(benchmark::State& state) {
    WebpAnimation animation(SampleImage().width, SampleImage().height);
    int n = 0;
    for (auto _ : state) animation.Add(SampleImage(n++ % 2), 16);
}
BENCHMARK(WebpAddFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
