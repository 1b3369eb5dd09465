// Touch capture: ball hits from the game's hit event, flip resets inferred each frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "host/GameWrapper.h"

// Whether the local car had its flip on the last frame the detector examined. Starts
// true, so the first examined frame after load never reports a reset.
extern bool hadFlipLastFrame;

// When a flip reset was last stamped; empty until one is. Nothing stamps it today,
// so no hit is ever taken for a flip reset, whatever the clock reads.
extern std::optional<int64_t> lastFlipResetTime;

// True when a hit at `now` falls within 0.08 s of the last stamped flip reset.
bool HitFollowsFlipReset(int64_t now);

// Looks at the local car once per frame: a flip regained in the air within 250 units
// of the ball records a flip-reset marker on the ball's surface facing the car.
void DetectFlipReset(std::shared_ptr<GameWrapper> game);
