// The per-frame pass: the offline-game test, then the flip-reset detector, the ring and the
// markers.
#include "FlipResetDetector.h"
#include "MarkerDrawing.h"
#include "OfflineGame.h"
#include "Orbwick.h"
#include "RingDrawing.h"
#include "Settings.h"

void Orbwick::RenderOverlay(CanvasWrapper canvas) {
    if (!IsOfflineGame(gameWrapperHandle)) return;
    ServerWrapper server = gameWrapperHandle->GetGameEventAsServer();
    if (server.IsNull()) return;
    BallWrapper ball = server.GetBall();
    if (ball.IsNull()) return;

    DetectFlipReset(gameWrapperHandle);

    if (cvarManagerHandle->getCvar(settings::kRingEnabled).getBoolValue()) DrawRing(canvas, ball);
    if (cvarManagerHandle->getCvar(settings::kMarkersEnabled).getBoolValue())
        DrawTouchMarkers(canvas, ball);
}
