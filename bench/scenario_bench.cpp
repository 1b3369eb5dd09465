// The whole default scenario rendered headless with its pictures encoded, as the README's
// first command makes them: wall time per run, and frames/s over the run ("fps").
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Testbed/app/FrameCapture.h"
#include "Testbed/app/Workbench.h"

namespace {

void DefaultScenario(benchmark::State& state) {
    std::ifstream file(ORBWICK_SCENARIO);
    std::stringstream text;
    text << file.rdbuf();
    const auto folder = std::filesystem::temp_directory_path() / "orbwick-bench-scenario";
    int frames = 0;
    double framesDone = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        testbed::Workbench bench(testbed::SessionOptions{ORBWICK_PLUGIN_DIR, false});
        testbed::Session& session = bench.session();
        testbed::ui::SessionPage& page = bench.page();
        auto script = bench.Parse(text.str());
        if (!script || !script->PlannedFrames()) std::abort();
        testbed::CaptureOptions options;
        options.folder = folder;
        options.pngEvery = int(state.range(0));
        options.plannedFrames = int(*script->PlannedFrames());
        testbed::FrameCapture capture(options, 1280, 720);
        page.SetBeforeFirstUiFrame([&] {
            capture.target().MakeCurrent();
            ImGui::SetCurrentContext(page.ui().Context());
            capture.renderer().InitImGuiBackend();
            capture.renderer().BeginImGuiFrame();
        });
        session.AddFrameObserver([&](testbed::Session& s) { capture.Capture(s, page.DrawData()); });
        if (testbed::RunToEnd(*script, session)) std::abort();
        capture.Finish();
        frames = session.frame();
        framesDone += frames;
        if (capture.renderer().ImGuiBackendReady()) {
            capture.target().MakeCurrent();
            ImGui::SetCurrentContext(page.ui().Context());
            capture.renderer().ShutdownImGuiBackend();
        }
    }
    state.counters["frames"] = frames;
    state.counters["fps"] = benchmark::Counter(framesDone, benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(DefaultScenario)->ArgName("png_every")->Arg(10)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
