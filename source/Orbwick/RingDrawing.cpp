// Ring drawing: the ring around the ball at the height the player set.
//
// Index: [SECTION] constants · [SECTION] ring
#include "RingDrawing.h"

#include <bit>
#include <cmath>

#include "Geometry.h"
#include "PluginState.h"
#include "Settings.h"

// [SECTION] constants
namespace {
constexpr int RingSegments = 42;
// 2*pi / 42 in radians, written as its float bits so every build draws the same ring.
constexpr float RingAngleStep = std::bit_cast<float>(0x3E1930A7u);     // = 0.14959966
// A twentieth of the step, added at both ends of a segment: neighbours overlap and
// the ring shows no gaps at its joints.
constexpr float RingSegmentOverlap = std::bit_cast<float>(0x3BF51AA5u);  // = 0.007479983
constexpr float RingClearance = 2.0f;  // game units outside the ball's surface
constexpr float RingLineWidth = 8.0f;  // pixels

// The unit-circle points at both ends of every segment, with the overlap added.
struct RingSegmentEnds {
    float cos0, sin0;  // start
    float cos1, sin1;  // end
};

// Filled once, when the library is loaded, by the C library's single-precision cos and sin
// (cosf, sinf), as drawing each point afresh would call them. The angles are read through
// volatile copies so the compiler cannot work the table out itself: it would round the
// results correctly, and the C library need not, so the bits could differ.
struct RingTable {
    RingSegmentEnds ends[RingSegments];
    RingTable() {
        const volatile float step = RingAngleStep;
        const volatile float overlap = RingSegmentOverlap;
        for (int i = 0; i < RingSegments; ++i) {
            const float a0 = float(i) * step - overlap;
            const float a1 = float(i + 1) * step + overlap;
            ends[i] = {std::cos(a0), std::sin(a0), std::cos(a1), std::sin(a1)};
        }
    }
};
const RingTable ringTable;
}  // namespace

// [SECTION] ring
void DrawRing(CanvasWrapper& canvas, BallWrapper& ball) {
    const float ringSize = sharedCvarManager->getCvar(settings::kRingSize).getFloatValue();
    const LinearColor color = sharedCvarManager->getCvar(settings::kRingColor).getColorValue();
    const Vector centre = ball.GetLocation();

    // The ring is the ball's horizontal cross-section at `ringSize` above its bottom,
    // pushed out a little so it stands clear of the surface.
    const float below = BallRadius - ringSize;
    const float radiusSquared = BallRadiusSquared - below * below;
    const float radius = std::sqrt(radiusSquared) + RingClearance;
    const float z = centre.Z - BallRadius + ringSize;

    canvas.SetColor(color);
    for (const RingSegmentEnds& e : ringTable.ends) {
        const Vector p1{e.cos1 * radius + centre.X, e.sin1 * radius + centre.Y, z};
        const Vector2F s1 = canvas.ProjectF(p1);
        const Vector p0{e.cos0 * radius + centre.X, e.sin0 * radius + centre.Y, z};
        const Vector2F s0 = canvas.ProjectF(p0);
        canvas.DrawLine(s0, s1, RingLineWidth);
    }
}
