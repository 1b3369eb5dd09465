// The one dynamics: ticks, trace recording and playback, the per-frame motion, and the hits they fire.
#include "Dynamics.h"

#include <algorithm>
#include <string>

#include "../host/BallHit.h"
#include "../host/Host.h"
#include "../base/TimeSum.h"

namespace testbed {

MaybeRefused Dynamics::StartPhysics(Host& host) {
    MaybeRefused closing;
    if (recorder_.open() && recorder_.wroteLines()) {
        host.Print("world record: physics started again, so the trace '" + recorder_.path() +
                   "' ends here (its times count from the start of physics)");
        closing = recorder_.Close();
    }
    player_.reset();
    physics_.Start(host.clock().Now());
    return closing;
}

MaybeRefused Dynamics::Play(std::vector<TraceTick> ticks, int64_t nowNs) {
    if (!ticks.empty() && !TimeAfter(nowNs, ticks.back().timeNs))
        return Refuse("world play", "the trace's last line (time_ns " + std::to_string(ticks.back().timeNs) +
                                        ") would fall past the clock's largest reading (" +
                                        std::to_string(INT64_MAX) + "ns) from now (" + std::to_string(nowNs) +
                                        "ns); 'clock start' sets the clock back");
    physics_.Stop();
    player_ = std::make_unique<TracePlayer>(std::move(ticks), nowNs);
    return std::nullopt;
}

MaybeRefused Dynamics::MoveWorld(Host& host, int64_t stepNs) {
    if (drivesWorld()) return Advance(host);
    motion_.Step(host.world(), stepNs);
    return {};
}

MaybeRefused Dynamics::CheckTicksPerFrame(const Clock& clock, int64_t count, int64_t step) const {
    if (count <= 0) return {};
    // The first frame catches up with all the clock ran ahead (a wait, a clock set forward);
    // a later frame runs one step's worth, as the second does, give or take a tick.
    int64_t most = physics_.TicksDueBy(*clock.After(1, step));
    if (count > 1) {
        const int64_t second = physics_.TicksDueBy(*clock.After(2, step)) - most;
        most = std::max(most, second);
    }
    if (most > PhysicsWorld::kMostTicksInOneFrame)
        return Refuse("frames", "this frame would run " + std::to_string(most) +
                                    " physics ticks, more than an hour of play (" +
                                    std::to_string(PhysicsWorld::kMostTicksInOneFrame) +
                                    "); 'physics on' starts the ticks again from the clock's reading");
    return {};
}

MaybeRefused Dynamics::Advance(Host& host) {
    World& world = host.world();
    const int64_t now = host.clock().Now();
    MaybeRefused failure;
    if (player_) {
        failure = player_->AdvanceTo(world, now, [&](const TraceTick& tick) {
            for (const TraceHit& hit : tick.hits) FireBallHit(host, {hit.car, hit.contact, {}, HitSource::Trace});
        });
        if (failure || player_->finished()) player_.reset();
        return failure;
    }
    physics_.AdvanceTo(world, now, [&](const TickReport& report) {
        // The line is written before the hits fire: it holds the world the tick left.
        if (recorder_.open() && !failure) failure = recorder_.Write(CaptureTick(world, report));
        for (const ContactHit& hit : report.hits) FireBallHit(host, {hit.car, hit.point, {}, HitSource::Contact});
    });
    return failure;
}

}  // namespace testbed
