// Whether the plug-in is active: it draws and records only in an offline game.
#pragma once

#include <memory>

#include "host/GameWrapper.h"

// True in an offline game: in a game and not online. IsInOnlineGame is asked only when
// IsInGame holds. False without a game wrapper.
bool IsOfflineGame(std::shared_ptr<GameWrapper> game);
