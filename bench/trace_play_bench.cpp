// One trace line with many cars, each of which hits the ball, played into an offline game with
// the plug-in loaded: the line is read, every car is found by its name and every hit fired,
// then two frames are drawn. The time must grow with the number of cars, not with its square
// (a scan of the cars for each hit once made 20,000 cars take half a minute): the benchmark
// reports the fitted complexity beside the times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Testbed/script/Script.h"
#include "Testbed/script/ScriptRun.h"

namespace {

// A trace line of `cars` cars in a row, each with a hit on the ball.
std::string ManyCarsLine(int cars) {
    std::string line = R"({"time_ns":0,"ball":{"location":[0,0,100],"velocity":[0,0,0]},"cars":[)";
    for (int i = 0; i < cars; ++i) {
        line += (i ? "," : "") + std::string(R"({"name":"c)") + std::to_string(i) + R"(","location":[)" +
                std::to_string(i) + R"(,0,17],"rotation":[0,0,0],"has_flip":true,"wheels_on_ground":true})";
    }
    line += R"(],"hits":[)";
    for (int i = 0; i < cars; ++i) {
        line += (i ? "," : "") + std::string(R"({"car":"c)") + std::to_string(i) + R"(","contact":[0,0,100]})";
    }
    return line + "]}\n";
}

void PlayManyCars(benchmark::State& state) {
    const int cars = int(state.range(0));
    const auto trace =
        std::filesystem::temp_directory_path() / ("orbwick-bench-cars-" + std::to_string(cars) + ".jsonl");
    std::ofstream(trace) << ManyCarsLine(cars);
    const std::string text =
        "plugin load Orbwick\ngame offline\nworld play " + trace.string() + "\nframes 2\n";
    testbed::ScriptLanguage language;
    auto script = testbed::Script::Parse(text, language);
    if (!script) {
        std::fprintf(stderr, "bench script refused: %s\n", script.refusal().parts.front().why.c_str());
        std::abort();
    }
    for (auto _ : state) {
        testbed::Session session(testbed::SessionOptions{ORBWICK_PLUGIN_DIR, false});
        if (const testbed::MaybeRefused refused = testbed::RunToEnd(*script, session)) {
            std::fprintf(stderr, "bench run refused: %s\n", refused->why.c_str());
            std::abort();
        }
    }
    state.SetComplexityN(cars);
    std::filesystem::remove(trace);
}

}  // namespace

BENCHMARK(PlayManyCars)
    ->ArgName("cars")
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK_MAIN();
