// Flip-reset detector: a flip regained in the air near the ball, inferred once per frame.
#pragma once

#include <cstdint>
#include <memory>

#include "host/GameWrapper.h"

// True when a hit at `now` falls within 0.08 s of the last stamped flip reset
// (lastFlipResetTime in PluginState.h).
bool HitFollowsFlipReset(int64_t now);

// Looks at the local car once per frame: a flip regained in the air within 250 units
// of the ball records a flip-reset marker on the ball's surface facing the car.
void DetectFlipReset(std::shared_ptr<GameWrapper> game);
