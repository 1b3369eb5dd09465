// Real play in a session: ticks, trace recording and playback, and the hits they fire.
#include "WorldPlay.h"

#include "../host/BallHit.h"
#include "../host/Host.h"
#include "../base/TimeSum.h"

namespace testbed {

// Drives the world either from the live physics or from a played trace, with at most one trace
// player held at a time. Play stops the physics before it makes the player, and StartPhysics drops
// the player before it starts the physics. Advance then moves whichever is current up to the host
// clock's reading and fires each tick's hits through FireBallHit, marked with their source.
MaybeRefused WorldPlay::StartPhysics(Host& host) {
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

MaybeRefused WorldPlay::Play(std::vector<TraceTick> ticks, int64_t nowNs) {
    // Trace times are offsets from now, so checking the last tick covers the trace. This comes
    // before the physics stops: a refused trace leaves the current play as it was.
    if (!ticks.empty() && !TimeAfter(nowNs, ticks.back().timeNs))
        return Refuse("world play", "the trace's last line (time_ns " + std::to_string(ticks.back().timeNs) +
                                        ") would fall past the clock's largest reading (" +
                                        std::to_string(INT64_MAX) + "ns) from now (" + std::to_string(nowNs) +
                                        "ns); 'clock start' sets the clock back");
    physics_.Stop();
    player_ = std::make_unique<TracePlayer>(std::move(ticks), nowNs);
    return std::nullopt;
}

MaybeRefused WorldPlay::Advance(Host& host) {
    World& world = host.world();
    const int64_t now = host.clock().Now();
    MaybeRefused failure;
    if (player_) {
        failure = player_->AdvanceTo(world, now, [&](const TraceTick& tick) {
            for (const TraceHit& hit : tick.hits) FireBallHit(host, {hit.car, hit.contact, {}, HitSource::Trace});
        });
        // Dropped only after AdvanceTo returns, because the tick callback runs inside the player.
        if (failure || player_->finished()) player_.reset();
        return failure;
    }
    // The first failed write is kept and ends recording for this call, but later ticks still fire
    // their hits.
    physics_.AdvanceTo(world, now, [&](const TickReport& report) {
        // The line is written before the hits fire: it holds the world the tick left.
        if (recorder_.open() && !failure) failure = recorder_.Write(CaptureTick(world, report));
        for (const ContactHit& hit : report.hits) FireBallHit(host, {hit.car, hit.point, {}, HitSource::Contact});
    });
    return failure;
}

}  // namespace testbed
