// The ticked world's own cost: physics ticks per second with a ball and several cars on paths
// that keep meeting it, so every tick casts all the wheel rays and tests every box.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>

#include "Testbed/physics/PhysicsWorld.h"

namespace {

using testbed::PhysicsWorld;

// `cars` cars, each on a ring of keys around the ball's resting place, rising and falling so
// that boxes and wheel rays reach the ball now and then.
void TicksWithCars(benchmark::State& state) {
    const int cars = int(state.range(0));
    testbed::World world;
    world.SetState(testbed::GameState::OfflineGame);
    world.PlaceBall({0, 0, 300});
    PhysicsWorld physics;
    physics.Start(0);
    for (int c = 0; c < cars; ++c) {
        const std::string name = c == 0 ? "local" : "car" + std::to_string(c);
        world.PlaceCar(name, {-400, float(c * 20), 17});
        testbed::CarPath path;
        for (int k = 0; k <= 40; ++k) {
            const double angle = 2 * std::numbers::pi * (k / 8.0 + c / double(cars));
            const float radius = 60.0f + 40.0f * float(c % 3);
            (void)path.Add({k * 0.25, {radius * float(std::cos(angle)), radius * float(std::sin(angle)),
                                       17.0f + 150.0f * float(k % 2)},
                            {float(angle * 180 / std::numbers::pi) + 90, 0, float(k % 4 == 3 ? 180 : 0)}});
        }
        physics.FollowPath(name, std::move(path), 0);
    }
    int64_t tick = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        ++tick;
        physics.AdvanceTo(world, PhysicsWorld::TickTimeNs(tick), [&](const testbed::TickReport& r) {
            hits += int64_t(r.hits.size());
        });
        // Keep the ball in play: back over the cars when it has flown off.
        testbed::Actor* ball = world.FindMutable(world.ball());
        if (std::hypot(ball->location.X, ball->location.Y) > 2000) {
            ball->location = {0, 0, 300};
            ball->velocity = {};
        }
    }
    state.SetItemsProcessed(state.iterations());  // one tick per iteration: items/s = ticks/s
    state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kIsRate);
}
BENCHMARK(TicksWithCars)->Arg(1)->Arg(4)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
