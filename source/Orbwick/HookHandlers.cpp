// The game-event handlers hooked at load: a ball hit records a marker; the round start and
// the game's end are hooked and do nothing.
#include <cstring>

#include "FlipResetDetector.h"
#include "OfflineGame.h"
#include "Orbwick.h"
#include "Settings.h"
#include "TouchMarkers.h"
#include "host/Clock.h"
#include "host/GameEvents.h"

void Orbwick::OnBallHit(CarWrapper /*caller*/, void* params, std::string /*eventName*/) {
    if (!IsOfflineGame(gameWrapperHandle)) return;
    if (!cvarManagerHandle->getCvar(settings::kMarkersEnabled).getBoolValue()) return;
    if (params == nullptr) return;

    // The block is the game's memory: each field is copied out at its offset.
    const auto* block = static_cast<const unsigned char*>(params);
    uintptr_t ballAddress = 0;
    std::memcpy(&ballAddress, block + offsetof(BallHitParameters, ballAddress), sizeof ballAddress);
    BallWrapper ball(ballAddress);
    if (ball.IsNull()) return;

    Vector contact;
    std::memcpy(&contact, block + offsetof(BallHitParameters, contact), sizeof contact);
    AddTouchMarker(contact, ball, HitFollowsFlipReset(MonotonicNow()));
}

void Orbwick::OnRoundStart(std::string /*eventName*/) {}

void Orbwick::OnGameDestroyed(std::string /*eventName*/) {}
