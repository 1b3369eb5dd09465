// Module-wide state: it lives as long as the library is loaded, not as long as the
// plug-in object, so it outlasts deleteMe followed by getPlugin. Defined in PluginState.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "TouchMarkers.h"
#include "host/BakkesModPlugin.h"
#include "host/CVarManagerWrapper.h"

// The one plug-in object, owned here until deleteMe.
extern std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> pluginSingleton;
// A copy of the variable manager handle taken at load, for code that has no plug-in
// object at hand (the ring, the marker store and the marker drawing).
extern std::shared_ptr<CVarManagerWrapper> sharedCvarManager;

// The marker store's queue (TouchMarkers.h): oldest at the front. Markers arrive at the
// back and leave only from the front.
extern std::deque<TouchMarker> touchMarkers;

// The flip-reset detector's memory (FlipResetDetector.h).
// Whether the local car had its flip on the last frame the detector examined. Starts
// true, so the first examined frame after load never reports a reset.
extern bool hadFlipLastFrame;
// When a flip reset was last stamped; empty until one is. Nothing stamps it today,
// so no hit is ever taken for a flip reset, whatever the clock reads.
extern std::optional<int64_t> lastFlipResetTime;
