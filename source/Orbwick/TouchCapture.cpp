// Touch capture: ball hits from the game's hit event, flip resets inferred each frame.
#include "TouchCapture.h"

#include <cmath>
#include <cstring>

#include "FramePass.h"
#include "Geometry.h"
#include "Orbwick.h"
#include "Settings.h"
#include "TouchMarkers.h"
#include "host/Clock.h"

bool hadFlipLastFrame = true;
std::optional<int64_t> lastFlipResetTime;

namespace {
constexpr float ResetRange = 250.0f;         // game units between car and ball centres
constexpr float DegenerateLength = 0.001f;   // below this the car sits at the ball's centre
constexpr float FlipResetHitWindow = 0.08f;  // seconds

// The hit event's parameter block: the ball object's address, then the contact point.
constexpr size_t HitBallAddressOffset = 0;
constexpr size_t HitContactOffset = 8;
}  // namespace

bool HitFollowsFlipReset(int64_t now) {
    if (!lastFlipResetTime) return false;
    return std::fabs(MarkerAgeSeconds(now, *lastFlipResetTime)) < FlipResetHitWindow;
}

void Orbwick::OnBallHit(CarWrapper /*caller*/, void* params, std::string /*eventName*/) {
    if (!IsOfflineGame(gameWrapperHandle)) return;
    if (!cvarManagerHandle->getCvar(settings::kMarkersEnabled).getBoolValue()) return;
    if (params == nullptr) return;

    const auto* block = static_cast<const unsigned char*>(params);
    uintptr_t ballAddress = 0;
    std::memcpy(&ballAddress, block + HitBallAddressOffset, sizeof ballAddress);
    BallWrapper ball(ballAddress);
    if (ball.IsNull()) return;

    Vector contact;
    std::memcpy(&contact, block + HitContactOffset, sizeof contact);
    AddTouchMarker(contact, ball, HitFollowsFlipReset(MonotonicNow()));
}

void Orbwick::OnRoundStart(std::string /*eventName*/) {}

void Orbwick::OnGameDestroyed(std::string /*eventName*/) {}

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
