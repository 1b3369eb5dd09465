// Marker store: recent ball contacts, in arrival order, capped and expired.
#pragma once

#include <cstdint>

#include "host/ActorWrappers.h"
#include "host/Vector.h"

// One recorded contact.
struct TouchMarker {
    Vector offset;      // contact point minus the ball's centre when recorded, game units
    int64_t time;       // MonotonicNow when recorded, nanoseconds
    bool isFlipReset;   // came from the flip-reset detector
};

// The queue itself is module state: touchMarkers in PluginState.h.

// Records a contact against the ball's current centre, then trims the queue to
// "max_touch_markers" (read after the append).
void AddTouchMarker(Vector contact, BallWrapper ball, bool isFlipReset);

// Age of a marker in seconds at `now`, computed in 32-bit floats.
float MarkerAgeSeconds(int64_t now, int64_t then);

// Drops markers older than `durationSeconds` from the front. Markers are in time
// order, so the first young enough one ends the scan; one exactly as old stays.
void ExpireTouchMarkers(int64_t now, float durationSeconds);
