// Loading and unloading the real plug-in again and again: time per cycle, and resident
// memory after 10 cycles and after 1,000 (no growth expected).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Testbed/script/Session.h"

namespace {

// Multiplies the second statm field, resident pages, by the page size: 2560 pages of 4096 bytes
// give 10 MiB. Gives 0 when the file cannot be opened or parsed.
double ResidentMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Unload runs only if Load succeeded; a refusal from either ends the process, so no figures come
// from failed cycles.
void Cycle(testbed::Session& session, const std::string& path) {
    auto loaded = session.loader().Load(path);
    testbed::MaybeRefused refused = loaded ? session.loader().Unload("Orbwick") : loaded.refusal();
    if (refused) {
        std::fprintf(stderr, "load cycle failed: %s\n", refused->Message().c_str());
        std::abort();
    }
}

void LoadUnloadCycles(benchmark::State& state) {
    testbed::Session session(testbed::SessionOptions{ORBWICK_PLUGIN_DIR, false});
    const std::string path = session.ResolvePluginPath("Orbwick");
    double after10 = 0, after1000 = 0;
    for (auto _ : state) {
        for (int i = 1; i <= 1000; ++i) {
            Cycle(session, path);
            if (i == 10) after10 = ResidentMiB();
        }
        after1000 = ResidentMiB();
    }
    state.counters["rss_mib_after_10"] = after10;
    state.counters["rss_mib_after_1000"] = after1000;
    state.counters["cycles"] = 1000;
}

}  // namespace

// One iteration already holds 1,000 cycles, so a reported 500 ms means 0.5 ms per cycle. A second
// iteration would overwrite the 10-cycle reading with one taken after 1,010.
BENCHMARK(LoadUnloadCycles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
