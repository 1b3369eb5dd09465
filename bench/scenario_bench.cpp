// The whole default scenario rendered headless with its pictures encoded, as the README's
// first command makes them (the status panel on every picture, PNG frames, the animation and
// the contact sheet): wall time per run, and frames/s over the run ("fps").
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Testbed/app/RenderRun.h"
#include "Testbed/ui/SessionWithPage.h"
#include "Testbed/script/ScriptRun.h"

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
        testbed::ui::SessionWithPage assembled(testbed::SessionOptions{ORBWICK_PLUGIN_DIR, false});
        testbed::Session& session = assembled.session();
        auto script = assembled.Parse(text.str());
        if (!script) std::abort();
        testbed::CaptureOptions options;
        options.folder = folder;
        options.pngEvery = int(state.range(0));
        auto pictures = testbed::RenderRun::Start(assembled, *script, options);
        if (!pictures) std::abort();
        testbed::ScriptRun run(*script, session);
        run.RunToEnd();
        if (run.refusal()) std::abort();
        if (!(*pictures)->Finish()) std::abort();
        frames = session.frame();
        framesDone += frames;
    }
    state.counters["frames"] = frames;
    state.counters["fps"] = benchmark::Counter(framesDone, benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(DefaultScenario)->ArgName("png_every")->Arg(10)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
