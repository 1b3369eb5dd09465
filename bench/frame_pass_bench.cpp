// The plug-in's frame pass through the testbed: time and heap allocations per frame,
// with the ring on, without and with ten markers on the ball.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "AllocationCounter.h"
#include "Testbed/script/Script.h"
#include "Testbed/script/ScriptRun.h"

namespace {

void RunOrDie(testbed::Session& session, const std::string& text) {
    testbed::ScriptLanguage language;
    auto script = testbed::Script::Parse(text, language);
    const testbed::MaybeRefused refused = script ? testbed::RunToEnd(*script, session) : script.refusal().parts.front();
    if (refused) {
        std::fprintf(stderr, "bench setup refused: %s\n", refused->why.c_str());
        std::abort();
    }
}

std::unique_ptr<testbed::Session> OfflineGame(int markers) {
    auto session = std::make_unique<testbed::Session>(testbed::SessionOptions{ORBWICK_PLUGIN_DIR, false});
    std::string script =
        "plugin load Orbwick\ngame offline\nball place 0 0 300\ncar place 0 -600 17\n"
        "camera at -1200 0 400 look 0 0 250\nmax_touch_markers 10\ntouch_marker_duration 5\n";
    for (int i = 0; i < markers; ++i) script += "hit " + std::to_string(i * 9 - 45) + " -60 " + std::to_string(220 + i * 12) + "\n";
    script += "frames 3\n";  // warm up: the journal reaches its working size
    RunOrDie(*session, script);
    return session;
}

// Proves the counter sees allocations made inside the loaded plug-in: re-creating its
// object after releasing the library's handle allocates in the plug-in's own code.
void CheckCounterSeesPluginAllocations() {
    testbed::Session session(testbed::SessionOptions{ORBWICK_PLUGIN_DIR, false});
    RunOrDie(session, "plugin load Orbwick");
    const auto* record = session.loader().Find("Orbwick")->record;
    record->destroyFn();
    const uint64_t before = bench::AllocationCount();
    record->createFn();
    const uint64_t after = bench::AllocationCount();
    record->destroyFn();
    if (after <= before) {
        std::fprintf(stderr, "the allocation counter does not see the plug-in's allocations\n");
        std::abort();
    }
}

void FramePass(benchmark::State& state) {
    auto session = OfflineGame(int(state.range(0)));
    size_t canvasCalls = 0;
    session->AddFrameObserver([&](testbed::Session& s) { canvasCalls = s.host().journal().entries().size(); });
    session->RunFrame(0);
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) session->RunFrame(0);  // the clock stands still: markers stay
    const uint64_t allocations = bench::AllocationCount() - before;
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["canvas_calls_per_frame"] = double(canvasCalls);
}

}  // namespace

BENCHMARK(FramePass)->Arg(0)->ArgName("markers")->Arg(10);

int main(int argc, char** argv) {
    CheckCounterSeesPluginAllocations();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
