// Ring drawing: the ring around the ball at the height the player set.
#pragma once

#include "host/ActorWrappers.h"
#include "host/CanvasWrapper.h"

// Draws the ring around the ball at "ring_size" above its bottom, in "ring_color".
void DrawRing(CanvasWrapper& canvas, BallWrapper& ball);
