// Real play in a session: ticks, trace recording and playback, and the hits they fire.
#include "WorldPlay.h"

#include "../host/BallHit.h"
#include "../host/Host.h"

namespace testbed {

void WorldPlay::StartPhysics(int64_t nowNs) {
    player_.reset();
    physics_.Start(nowNs);
}

void WorldPlay::Play(std::vector<TraceTick> ticks, int64_t nowNs) {
    physics_.Stop();
    player_ = std::make_unique<TracePlayer>(std::move(ticks), nowNs);
}

MaybeRefused WorldPlay::Advance(Host& host) {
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
