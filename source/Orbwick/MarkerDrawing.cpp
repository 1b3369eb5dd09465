// Marker drawing: expire, then draw each marker as a cross on the ball.
#include "MarkerDrawing.h"

#include "Geometry.h"
#include "PluginState.h"
#include "Settings.h"
#include "TouchMarkers.h"
#include "host/Clock.h"

namespace {
constexpr float MarkerLineWidth = 4.0f;  // pixels
}

// Relies on sharedCvarManager, which onLoad sets before it registers the drawable that leads here.
// Settings are read again on each call, so a change shows at the next draw.
void DrawTouchMarkers(CanvasWrapper& canvas, BallWrapper& ball) {
    const float duration = sharedCvarManager->getCvar(settings::kMarkerDuration).getFloatValue();
    const float size = sharedCvarManager->getCvar(settings::kMarkerSize).getFloatValue();
    const LinearColor correct = sharedCvarManager->getCvar(settings::kCorrectColor).getColorValue();
    const LinearColor incorrect = sharedCvarManager->getCvar(settings::kIncorrectColor).getColorValue();
    const LinearColor reset = sharedCvarManager->getCvar(settings::kResetColor).getColorValue();

    const int64_t now = MonotonicNow();
    const Vector centre = ball.GetLocation();
    ExpireTouchMarkers(now, duration);

    // Read after expiry, at draw time: a ring height change recolours existing markers.
    const float ringSize = sharedCvarManager->getCvar(settings::kRingSize).getFloatValue();
    // World height of the ring: with the centre at 300 and a ring size of 50, 300 - 92.75 + 50 =
    // 257.25.
    const float ringPlane = centre.Z - BallRadius + ringSize;

    for (const TouchMarker& marker : touchMarkers) {
        // The offset is added unrotated, so a cross moves with the ball but does not turn with its
        // spin.
        const Vector2F s = canvas.ProjectF(centre + marker.offset);
        // A flip reset wins over height. The comparison is strict, so a contact exactly on the
        // plane counts as correct.
        const LinearColor& color = marker.isFlipReset                       ? reset
                                   : marker.offset.Z + centre.Z > ringPlane ? incorrect
                                                                           : correct;
        canvas.SetColor(color);
        canvas.DrawLine({s.X - size, s.Y}, {s.X + size, s.Y}, MarkerLineWidth);
        canvas.DrawLine({s.X, s.Y - size}, {s.X, s.Y + size}, MarkerLineWidth);
    }
}
