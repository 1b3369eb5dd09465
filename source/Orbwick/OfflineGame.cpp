// Whether the plug-in is active: it draws and records only in an offline game.
#include "OfflineGame.h"

bool IsOfflineGame(std::shared_ptr<GameWrapper> game) {
    if (!game) return false;
    if (!game->IsInGame()) return false;
    return !game->IsInOnlineGame();
}
