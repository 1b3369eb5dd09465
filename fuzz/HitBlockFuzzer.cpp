// Fuzzes the bytes of the ball-hit event's parameter block as the plug-in's post-hook
// receives it, then draws a frame so that any marker it made is drawn too.
//
// The game always passes a whole block, so the harness does as well: shorter inputs are
// padded with zeros and longer ones are not taken. The world is laid out the same way for
// every input, so the ball sits at the same address each time (the seeds and the
// dictionary hold it).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzedPlugin.h"

namespace {
constexpr size_t kBlockSize = sizeof(BallHitParameters);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kBlockSize) return -1;
    static fuzz::FuzzedPlugin& fixture = fuzz::FuzzedPlugin::Get();
    fixture.Reset();
    fixture.PlaceMatch();

    alignas(8) unsigned char block[kBlockSize] = {};
    if (size > 0) std::memcpy(block, data, size);
    testbed::World& world = fixture.host().world();
    fixture.host().FireEvent(kBallHitEvent, world.localCar(), block);
    (void)fixture.session().RunFrame(fixture.session().frameStep());
    return 0;
}
