// Fuzzes the trace reader: the input is read as one trace line and as a whole trace text,
// and a trace that reads is played into an offline game with the plug-in loaded, a few
// frames long, so that its lines move the world and its hits reach the plug-in's hook.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzedPlugin.h"
#include "Testbed/physics/WorldTrace.h"

namespace {

// Frames of playback: enough for the lines of a short trace to come due; more only makes
// inputs slow.
constexpr int kPlayedFrames = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)testbed::ParseTraceLine(text);
    testbed::Checked<std::vector<testbed::TraceTick>> ticks = testbed::ParseTrace(text, "fuzzed.jsonl");
    if (!ticks) return 0;

    static fuzz::FuzzedPlugin& fixture = fuzz::FuzzedPlugin::Get();
    fixture.Reset();
    fixture.PlaceMatch();
    testbed::Session& session = fixture.session();
    if (session.dynamics().Play(std::move(*ticks), session.host().clock().Now())) return 0;
    for (int frame = 0; frame < kPlayedFrames; ++frame) (void)session.RunFrame(session.frameStep());
    (void)session.TakeFrameFailure();
    return 0;
}
