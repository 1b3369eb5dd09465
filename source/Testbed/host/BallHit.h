// The ball hit, written once: the one operation that fires the ball-hit event, for the
// script's `hit`, a physics contact, a trace line and the validator alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "../../Orbwick/host/HostApi.h"
#include "../../Orbwick/host/Vector.h"

namespace testbed {

class Host;

// Where a hit came from. Readers of the frame's record may tell them apart: the draw log
// marks the world's own hits (a contact in a tick, a trace line) as coming from a contact.
enum class HitSource {
    Script,   // the `hit` command
    Contact,  // a car's box met the ball in a physics tick
    Trace,    // a hit recorded in a trace line, played back
    Check,    // the validator's fixed scene
};

struct BallHit {
    std::string car;                        // the car that hit, by name; its address is the hooks' caller (0: no such car)
    std::optional<Vector> contact;          // the contact point; none: the event carries no parameter block
    std::optional<uintptr_t> ballAddress;   // the block's ball address in place of the world's ball (a forged block)
    HitSource source = HitSource::Script;
};

// Fires one ball hit now: builds the parameter block (the ball's address and the contact
// point), appends the hit to the host's journal (the frame's record), then runs the ball-hit
// event's hooks with the car as caller. Hits fire one at a time, as they
// happen, never batched: a hook may read the ball's place at the moment of its hit.
HOST_API void FireBallHit(Host& host, const BallHit& hit);

}  // namespace testbed
