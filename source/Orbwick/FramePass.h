// The per-frame pass: the activity test, the ring, and the calls into the markers.
#pragma once

#include <memory>

#include "host/ActorWrappers.h"
#include "host/CanvasWrapper.h"
#include "host/GameWrapper.h"

// True in an offline game: in a game and not online. IsInOnlineGame is asked only when
// IsInGame holds. False without a game wrapper.
bool IsOfflineGame(std::shared_ptr<GameWrapper> game);

// Draws the ring around the ball at "ring_size" above its bottom, in "ring_color".
void DrawRing(CanvasWrapper& canvas, BallWrapper& ball);
