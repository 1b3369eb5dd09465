// The one dynamics: what moves the world each frame, and the choice between them — the ticked
// world (physics on) with its trace recording, a trace played back, or else the per-frame
// motion (motion on). A session configures it; the frame step runs it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../base/Refusal.h"
#include "../host/FrameStep.h"
#include "FrameMotion.h"
#include "PhysicsWorld.h"
#include "WorldTrace.h"

namespace testbed {

class Dynamics final : public WorldMover {
public:
    PhysicsWorld& physics() { return physics_; }
    FrameMotion& motion() { return motion_; }
    bool playing() const { return player_ != nullptr; }
    bool recording() const { return recorder_.open(); }
    // True while the ticks or a trace move the world, so the per-frame motion stays still.
    bool drivesWorld() const { return physics_.running() || player_ != nullptr; }

    // One frame of the world: the due ticks or trace lines when they drive it, else the
    // per-frame motion by `stepNs`.
    MaybeRefused MoveWorld(Host& host, int64_t stepNs) override;
    // Refused when one of `count` frames of `step` from the clock's reading would run more
    // physics ticks than an hour of play.
    MaybeRefused CheckTicksPerFrame(const Clock& clock, int64_t count, int64_t step) const;

    // Physics on at the host clock's reading: ends any playback, ticks start from here. A
    // trace being written that holds lines ends here, said on the host's console: its times
    // count from the start of physics, and a restart would take them back to 0, which no
    // trace may do.
    MaybeRefused StartPhysics(Host& host);
    void StopPhysics() { physics_.Stop(); }

    // Every tick from now on goes to the file, one line each.
    MaybeRefused StartRecording(const std::string& path) { return recorder_.Open(path); }
    MaybeRefused StopRecording() { return recorder_.Close(); }

    // Plays a trace from the clock's reading: the world's own physics stops. Refused, with
    // nothing changed, when the trace's last line would fall past the clock's range.
    MaybeRefused Play(std::vector<TraceTick> ticks, int64_t nowNs);
    // Ends a playback under way, leaving the world where its last line put it.
    void StopPlaying() { player_.reset(); }

    // Moves the host's world to its clock: runs the due ticks (or applies the due trace
    // lines) and fires each contact's ball hit through the host, tick by tick, so a tick's
    // hits reach the hooks before the next tick runs. A refusal (a trace write that failed, a
    // trace line the world cannot take) is returned once; the frame itself still completes.
    MaybeRefused Advance(Host& host);

private:
    PhysicsWorld physics_;
    FrameMotion motion_;
    TraceRecorder recorder_;
    std::unique_ptr<TracePlayer> player_;
};

}  // namespace testbed
