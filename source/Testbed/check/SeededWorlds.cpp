// Frames over seeded random worlds, with touches and forged hit parameter blocks.
#include "SeededWorlds.h"

#include <cmath>
#include <random>

#include "../host/BallHit.h"
#include "../host/FrameStep.h"
#include "../host/LinesDrawn.h"
#include "CheckCatalog.h"

namespace testbed {

namespace {

constexpr int kFramesPerWorld = 3;

// A place anywhere from under the floor to far outside the arena, with an occasional
// extreme: the plug-in must neither fault nor draw garbage for it.
Vector RandomPlace(std::mt19937& random) {
    std::uniform_real_distribution<float> near(-6000.0f, 6000.0f);
    std::uniform_int_distribution<int> pick(0, 19);
    auto coordinate = [&] {
        switch (pick(random)) {
            case 0: return 1.0e30f;
            case 1: return -1.0e30f;
            case 2: return 0.0f;
            default: return near(random);
        }
    };
    return {coordinate(), coordinate(), std::fabs(coordinate())};
}

// A ball address for a forged parameter block: nothing, an address no object has, the
// server's or a car's (live, of the wrong kind), or the ball's own.
uintptr_t ForgedBallAddress(Host& host, std::mt19937& random) {
    switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0: return 0;
        case 1: return uintptr_t(random()) << 12;
        case 2: return host.world().server();
        case 3: return host.world().localCar();
        default: return host.world().ball();
    }
}

const char* const kCarNames[] = {World::kLocalCarName, "blue-2", "orange-1"};

void MakeWorld(Host& host, std::mt19937& random) {
    World& world = host.world();
    world.SetState(GameState::MainMenu);  // removes the ball and every car
    const int state = std::uniform_int_distribution<int>(0, 9)(random);
    if (state == 0) return;  // the menu: no game at all
    world.SetState(state < 8 ? GameState::OfflineGame : GameState::OnlineGame);
    if (std::uniform_int_distribution<int>(0, 9)(random) == 0) world.SetGameEvent(false);
    if (std::uniform_int_distribution<int>(0, 5)(random) != 0) (void)world.PlaceBall(RandomPlace(random));
    const int cars = std::uniform_int_distribution<int>(0, 3)(random);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    for (int c = 0; c < cars; ++c) {
        Actor& car = world.PlaceCar(kCarNames[c], RandomPlace(random));
        car.rotation = {angle(random), angle(random), angle(random)};
        car.hasFlip = random() % 2 == 0;
        car.wheelsOnGround = random() % 2 == 0;
    }
}

// One touch: by a car of the world or one that is not there, with a contact point, none (no
// parameter block), a contact that is not a number, or a forged ball address.
void RandomTouch(Host& host, std::mt19937& random) {
    BallHit hit;
    hit.source = HitSource::Check;
    hit.car = kCarNames[std::uniform_int_distribution<int>(0, 2)(random)];
    switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0: break;  // no parameter block
        case 1: hit.contact = Vector{NAN, INFINITY, -INFINITY}; break;
        case 2:
            hit.contact = RandomPlace(random);
            hit.ballAddress = ForgedBallAddress(host, random);
            break;
        default: hit.contact = RandomPlace(random); break;
    }
    FireBallHit(host, hit);
}

// The first canvas call whose numbers are not finite, described; empty when all are.
std::string NonFiniteDrawing(std::span<const JournalEntry> record) {
    bool finite = true;
    ForEachLineDrawn(record, [&](const DrawnLine& l) {
        finite = finite && std::isfinite(l.from.X) && std::isfinite(l.from.Y) && std::isfinite(l.to.X) &&
                 std::isfinite(l.to.Y) && std::isfinite(l.width);
    });
    return finite ? std::string() : "DrawLine with a coordinate or width that is not a finite number";
}

}  // namespace

void CheckSeededWorlds(Host& host, const LoadedPlugin& loaded, const ValidatorOptions& options, CheckList& checks) {
    checks.Begin("worlds");
    const int worlds = options.level >= kTopLevel ? 250 : 25;
    std::mt19937 random(options.seed);
    const size_t rulesBefore = host.ViolationCountOf(loaded.pluginId);
    size_t lines = 0, touches = 0;
    for (int w = 1; w <= worlds; ++w) {
        MakeWorld(host, random);
        for (int f = 1; f <= kFramesPerWorld; ++f) {
            const std::string where =
                "seed " + std::to_string(options.seed) + ", world " + std::to_string(w) + ", frame " + std::to_string(f);
            checks.Calling(where);
            host.journal().Clear();
            const int hits = std::uniform_int_distribution<int>(0, 2)(random);
            for (int h = 0; h < hits; ++h, ++touches) RandomTouch(host, random);
            RunFrameStep(host, kDefaultFrameStepNs);
            if (std::optional<PluginFault> fault = host.TakeFault()) {
                checks.Fail("worlds", where + ": " + fault->Message());
                return;
            }
            if (const std::string bad = NonFiniteDrawing(host.journal().entries()); !bad.empty()) {
                checks.Fail("worlds", where + ": " + bad);
                return;
            }
            if (host.ViolationCountOf(loaded.pluginId) > rulesBefore) {
                size_t seen = 0;
                std::string first;
                for (const Violation& v : host.Violations())
                    if (v.pluginId == loaded.pluginId && seen++ == rulesBefore) first = ViolationMessage(v);
                checks.Fail("worlds", where + ": a call the host refused: " + first);
                return;
            }
            lines += size_t(CountLinesDrawn(host.journal().entries()));
        }
    }
    host.world().SetState(GameState::MainMenu);
    checks.Pass("worlds", std::to_string(worlds) + " worlds of " + std::to_string(kFramesPerWorld) +
                              " frames from seed " + std::to_string(options.seed) + ", " + std::to_string(touches) +
                              " touches (forged blocks among them): " + std::to_string(lines) +
                              " lines drawn, all finite; no fault, no call refused");
}

}  // namespace testbed
