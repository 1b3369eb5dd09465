// Marker drawing: expire, then draw each marker as a cross on the ball.
#pragma once

#include "host/ActorWrappers.h"
#include "host/CanvasWrapper.h"

// Crosses follow the ball and are coloured against the ring's plane: a flip reset in
// its own colour, a contact above the plane as incorrect, at or below it as correct.
void DrawTouchMarkers(CanvasWrapper& canvas, BallWrapper& ball);
