// Real play in a session: ticks, trace recording and playback, and the hits they fire.
#include "WorldPlay.h"

#include "../host/GameEvents.h"
#include "DrawLog.h"
#include "Session.h"

namespace testbed {

void FireContactHit(Session& session, const std::string& car, Vector point) {
    World& world = session.host().world();
    HitParameterBlock block = MakeHitParameterBlock(world.ball(), point);
    session.Record("hit", "{\"car\":" + JsonString(car) + ",\"contact\":[" + FormatFloat(point.X) + "," +
                              FormatFloat(point.Y) + "," + FormatFloat(point.Z) + "],\"from\":\"contact\"}");
    ++session.hitsFired;
    session.host().FireEvent(kBallHitEvent, world.CarAddress(car), block.bytes);
}

void WorldPlay::StartPhysics(int64_t nowNs) {
    player_.reset();
    physics_.Start(nowNs);
}

void WorldPlay::Play(std::vector<TraceTick> ticks, int64_t nowNs) {
    physics_.Stop();
    player_ = std::make_unique<TracePlayer>(std::move(ticks), nowNs);
}

MaybeRefused WorldPlay::Advance(Session& session) {
    World& world = session.host().world();
    const int64_t now = session.host().clock().Now();
    MaybeRefused failure;
    if (player_) {
        failure = player_->AdvanceTo(world, now, [&](const TraceTick& tick) {
            for (const TraceHit& hit : tick.hits) FireContactHit(session, hit.car, hit.contact);
        });
        if (failure || player_->finished()) player_.reset();
        return failure;
    }
    physics_.AdvanceTo(world, now, [&](const TickReport& report) {
        // The line is written before the hits fire: it holds the world the tick left.
        if (recorder_.open() && !failure) failure = recorder_.Write(CaptureTick(world, report));
        for (const ContactHit& hit : report.hits) FireContactHit(session, hit.car, hit.point);
    });
    return failure;
}

}  // namespace testbed
