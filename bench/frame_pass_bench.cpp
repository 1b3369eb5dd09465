// The plug-in's frame pass through the testbed: time and heap allocations per frame,
// with the ring on, without and with ten markers on the ball; and beside it the floor, the
// work such a frame cannot avoid, done in a bare loop.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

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

// The frame's record holds its start and its host calls too: these are the canvas's own.
bool IsCanvasCall(const testbed::JournalEntry& e) {
    using Kind = testbed::JournalEntry::Kind;
    return e.kind == Kind::SetColor || e.kind == Kind::ProjectF || e.kind == Kind::DrawLine;
}

void FramePass(benchmark::State& state) {
    auto session = OfflineGame(int(state.range(0)));
    size_t canvasCalls = 0;
    // Counted in the first frame, before the timed ones: reading the record costs time too.
    bool counting = true;
    session->AddFrameObserver([&](testbed::Session& s) {
        if (!counting) return;
        for (const testbed::JournalEntry& e : s.host().journal().entries()) canvasCalls += IsCanvasCall(e);
    });
    session->RunFrame(0);
    counting = false;
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) session->RunFrame(0);  // the clock stands still: markers stay
    const uint64_t allocations = bench::AllocationCount() - before;
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["canvas_calls_per_frame"] = double(canvasCalls);
}

// [SECTION] the floor
//
// What a frame of the plug-in cannot do without, measured on the real frame it stands for:
// read its variables by name (as many lookups as the plug-in makes, in a flat hash table),
// take the ring's points from a table and the markers' points from their offsets, project
// them with the camera's math (axes and focal length made once) into a preallocated array,
// and append the same canvas records, as plain structs, to a preallocated array. No plug-in,
// no host dispatch, no journal.

// A flat, open-addressed table from variable name to value.
class FlatVariables {
public:
    struct Value {
        float number = 0.0f;
        LinearColor color{};
    };
    void Add(std::string_view name, Value value) {
        size_t i = Hash(name) & (kSlots - 1);
        while (!slots_[i].name.empty()) i = (i + 1) & (kSlots - 1);
        slots_[i] = {name, value};
    }
    const Value* Find(std::string_view name) const {
        for (size_t i = Hash(name) & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
            if (slots_[i].name.empty()) return nullptr;
            if (slots_[i].name == name) return &slots_[i].value;
        }
    }

private:
    static constexpr size_t kSlots = 64;
    static size_t Hash(std::string_view s) {
        size_t h = 1469598103934665603ull;  // FNV-1a
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h;
    }
    struct Slot {
        std::string_view name;
        Value value;
    };
    std::array<Slot, kSlots> slots_{};
};

struct FloorRecord {
    testbed::JournalEntry::Kind kind;
    float data[5];
};

// One frame of the real pass, with host calls logged: what the floor has to match.
struct FrameShape {
    std::vector<std::string> lookups;  // names the plug-in asked for, in order
    std::vector<Vector> markerOffsets; // marker points relative to the ball
    Vector ball{};
    size_t canvasCalls = 0;
};

FrameShape ShapeOf(testbed::Session& session) {
    FrameShape shape;
    session.host().journal().setCallLogging(true);
    std::vector<testbed::JournalEntry> frame;
    session.AddFrameObserver([&](testbed::Session& s) { frame = s.host().journal().entries(); });
    session.RunFrame(0);
    session.host().journal().setCallLogging(false);
    shape.ball = session.host().world().Find(session.host().world().ball())->location;
    size_t projections = 0;
    for (const testbed::JournalEntry& e : frame) {
        if (e.kind == testbed::JournalEntry::Kind::HostCall && std::string_view(e.operation) == "getCvar")
            shape.lookups.emplace_back(e.name);
        if (!IsCanvasCall(e)) continue;
        ++shape.canvasCalls;
        // The ring's 84 projections come first; the rest are the markers'.
        if (e.kind == testbed::JournalEntry::Kind::ProjectF && projections++ >= 84)
            shape.markerOffsets.push_back({e.in.X - shape.ball.X, e.in.Y - shape.ball.Y, e.in.Z - shape.ball.Z});
    }
    return shape;
}

void FramePassFloor(benchmark::State& state) {
    auto session = OfflineGame(int(state.range(0)));
    const FrameShape shape = ShapeOf(*session);

    FlatVariables variables;
    for (const testbed::Variable* v : session->host().variables().All())
        variables.Add(v->name, {v->number, v->color});

    // The ring's unit-circle points, both ends of each of its 42 segments.
    constexpr int kSegments = 42;
    std::array<std::array<float, 4>, kSegments> ring{};
    const float step = 2.0f * 3.14159265f / kSegments, overlap = step / 20.0f;
    for (int i = 0; i < kSegments; ++i) {
        const float a0 = float(i) * step - overlap, a1 = float(i + 1) * step + overlap;
        ring[i] = {std::cos(a0), std::sin(a0), std::cos(a1), std::sin(a1)};
    }

    // The host's own projection: the axes and the focal length are made once and kept.
    const testbed::Camera& camera = session->host().camera();
    auto project = [&](Vector p) { return camera.Project(p); };

    std::vector<Vector2F> projected(2 * kSegments + shape.markerOffsets.size());
    std::vector<FloorRecord> records(shape.canvasCalls);
    using Kind = testbed::JournalEntry::Kind;
    const Vector ball = shape.ball;
    size_t recordCount = 0;

    // Where, among the frame's lookups, the values the drawing uses are read.
    auto lookupOf = [&](std::string_view name) {
        for (size_t i = 0; i < shape.lookups.size(); ++i)
            if (shape.lookups[i] == name) return i;
        std::fprintf(stderr, "the frame never reads %s\n", std::string(name).c_str());
        std::abort();
    };
    const size_t ringSizeAt = lookupOf("ring_size"), ringColorAt = lookupOf("ring_color");
    const size_t markerSizeAt = state.range(0) ? lookupOf("touch_marker_size") : 0;
    const size_t markerColorAt = state.range(0) ? lookupOf("touch_marker_correct_color") : 0;
    std::vector<const FlatVariables::Value*> found(shape.lookups.size());

    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        for (size_t i = 0; i < shape.lookups.size(); ++i) found[i] = variables.Find(shape.lookups[i]);
        benchmark::DoNotOptimize(found.data());

        const float ringSize = found[ringSizeAt]->number;
        const float below = 92.75f - ringSize;
        const float radius = std::sqrt(92.75f * 92.75f - below * below) + 2.0f;
        const float z = ball.Z - 92.75f + ringSize;
        size_t n = 0, r = 0;
        const LinearColor ringColor = found[ringColorAt]->color;
        records[r++] = {Kind::SetColor, {ringColor.R, ringColor.G, ringColor.B, ringColor.A, 0}};
        for (const auto& e : ring) {
            const Vector p1{e[2] * radius + ball.X, e[3] * radius + ball.Y, z};
            const Vector p0{e[0] * radius + ball.X, e[1] * radius + ball.Y, z};
            const Vector2F s1 = projected[n++] = project(p1);
            records[r++] = {Kind::ProjectF, {p1.X, p1.Y, p1.Z, s1.X, s1.Y}};
            const Vector2F s0 = projected[n++] = project(p0);
            records[r++] = {Kind::ProjectF, {p0.X, p0.Y, p0.Z, s0.X, s0.Y}};
            records[r++] = {Kind::DrawLine, {s0.X, s0.Y, s1.X, s1.Y, 8.0f}};
        }
        const float size = found[markerSizeAt]->number;
        const LinearColor markerColor = found[markerColorAt]->color;
        for (const Vector& offset : shape.markerOffsets) {
            const Vector p{ball.X + offset.X, ball.Y + offset.Y, ball.Z + offset.Z};
            const Vector2F s = projected[n++] = project(p);
            records[r++] = {Kind::ProjectF, {p.X, p.Y, p.Z, s.X, s.Y}};
            records[r++] = {Kind::SetColor, {markerColor.R, markerColor.G, markerColor.B, markerColor.A, 0}};
            records[r++] = {Kind::DrawLine, {s.X - size, s.Y, s.X + size, s.Y, 4.0f}};
            records[r++] = {Kind::DrawLine, {s.X, s.Y - size, s.X, s.Y + size, 4.0f}};
        }
        recordCount = r;
        benchmark::DoNotOptimize(records.data());
        benchmark::DoNotOptimize(projected.data());
        benchmark::ClobberMemory();
    }
    const uint64_t allocations = bench::AllocationCount() - before;
    if (recordCount != shape.canvasCalls) {
        std::fprintf(stderr, "the floor made %zu canvas records, the frame it stands for %zu\n", recordCount,
                     shape.canvasCalls);
        std::abort();
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["canvas_calls_per_frame"] = double(recordCount);
    state.counters["lookups_per_frame"] = double(shape.lookups.size());
}

}  // namespace

BENCHMARK(FramePass)->Arg(0)->ArgName("markers")->Arg(10);
BENCHMARK(FramePassFloor)->Arg(0)->ArgName("markers")->Arg(10);

int main(int argc, char** argv) {
    CheckCounterSeesPluginAllocations();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
