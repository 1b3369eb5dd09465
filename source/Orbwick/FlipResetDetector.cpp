// Flip-reset detector: a flip regained in the air near the ball, inferred once per frame.
#include "FlipResetDetector.h"

#include <cmath>

#include "Geometry.h"
#include "OfflineGame.h"
#include "PluginState.h"
#include "TouchMarkers.h"

namespace {
constexpr float ResetRange = 250.0f;         // game units between car and ball centres
constexpr float DegenerateLength = 0.001f;   // below this the car sits at the ball's centre
constexpr float FlipResetHitWindow = 0.08f;  // seconds
}  // namespace

bool HitFollowsFlipReset(int64_t now) {
    if (!lastFlipResetTime) return false;
    return std::fabs(MarkerAgeSeconds(now, *lastFlipResetTime)) < FlipResetHitWindow;
}

void DetectFlipReset(std::shared_ptr<GameWrapper> game) {
    if (!IsOfflineGame(game)) return;
    CarWrapper car = game->GetLocalCar();
    if (car.IsNull()) return;
    ServerWrapper server = game->GetGameEventAsServer();
    if (server.IsNull()) return;
    BallWrapper ball = server.GetBall();
    if (ball.IsNull()) return;

    const bool hasFlip = car.HasFlip() != 0;
    const bool onGround = car.AnyWheelTouchingGround();
    if (hadFlipLastFrame || !hasFlip || onGround) {
        hadFlipLastFrame = hasFlip;
        return;
    }
    // The flip came back this frame, in the air.
    hadFlipLastFrame = hasFlip;

    const Vector ballCentre = ball.GetLocation();
    const Vector d = car.GetLocation() - ballCentre;
    const float length = std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z);
    if (length > ResetRange) return;
    const Vector contact = length < DegenerateLength ? ballCentre : ballCentre + (d / length) * BallRadius;
    AddTouchMarker(contact, ball, true);
}
