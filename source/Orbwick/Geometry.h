// Ball geometry shared by the ring, the markers and the flip-reset detector.
#pragma once

inline constexpr float BallRadius = 92.75f;            // game units
inline constexpr float BallRadiusSquared = 8602.5625f;  // 92.75 * 92.75, exact in float
