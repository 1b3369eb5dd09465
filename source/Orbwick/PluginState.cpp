// Module-wide state, defined in one place: see PluginState.h.
#include "PluginState.h"

std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> pluginSingleton;
std::shared_ptr<CVarManagerWrapper> sharedCvarManager;

std::deque<TouchMarker> touchMarkers;

bool hadFlipLastFrame = true;
std::optional<int64_t> lastFlipResetTime;
