// Marker store: recent ball contacts, in arrival order, capped and expired.
#include "TouchMarkers.h"

#include "PluginState.h"
#include "Settings.h"
#include "host/Clock.h"

void AddTouchMarker(Vector contact, BallWrapper ball, bool isFlipReset) {
    const Vector centre = ball.GetLocation();
    const int64_t now = MonotonicNow();
    touchMarkers.push_back({contact - centre, now, isFlipReset});

    // A cap of 0 or less empties the queue.
    const int cap = sharedCvarManager->getCvar(settings::kMaxMarkers).getIntValue();
    while (!touchMarkers.empty() && int64_t(touchMarkers.size()) > int64_t(cap))
        touchMarkers.pop_front();
}

float MarkerAgeSeconds(int64_t now, int64_t then) {
    return float(now - then) / 1000000000.0f;
}

void ExpireTouchMarkers(int64_t now, float durationSeconds) {
    while (!touchMarkers.empty() && MarkerAgeSeconds(now, touchMarkers.front().time) > durationSeconds)
        touchMarkers.pop_front();
}
