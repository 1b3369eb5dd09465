// Module-wide state: it lives as long as the library is loaded, not as long as the
// plug-in object, so it outlasts deleteMe followed by getPlugin.
#pragma once

#include <memory>

#include "host/BakkesModPlugin.h"
#include "host/CVarManagerWrapper.h"

// The one plug-in object, owned here until deleteMe.
extern std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> pluginSingleton;
// A copy of the variable manager handle taken at load, for code that has no plug-in
// object at hand (the ring, the marker store and the marker drawing).
extern std::shared_ptr<CVarManagerWrapper> sharedCvarManager;
