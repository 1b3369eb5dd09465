// The world's bounds, written once: every position and speed that comes in from outside
// (script lines, car paths, trace lines) is held to them, and the ticked world keeps its
// bodies inside them. A field is about 10^4 units across and the fastest body in play moves
// at a few thousand units a second, so the bounds leave room for anything a scene needs,
// while the world's arithmetic on numbers within them never leaves a 32-bit float's range
// (a body at 3e38, or moving that fast, turns the world into infinities and NaN).
#pragma once

#include <string_view>

#include "../../Orbwick/host/HostApi.h"
#include "../base/Refusal.h"
#include "World.h"

namespace testbed {

// Each coordinate of a position lies within ±kFarthestCoordinate.
inline constexpr float kFarthestCoordinate = 1'000'000.0f;
// A speed (the length of a velocity) is at most kFastestSpeed units a second.
inline constexpr float kFastestSpeed = 100'000.0f;

// Refused, naming `what` ("ball place", "a trace's ball location") and the bound, when a
// coordinate lies beyond the bounds.
HOST_API MaybeRefused CheckPosition(const Vector& position, std::string_view what);
// Refused, naming `what` and the bound, when the velocity is faster than the bound.
HOST_API MaybeRefused CheckVelocity(const Vector& velocity, std::string_view what);
// A speed worked out elsewhere (a path's, between two keys), held to the same bound.
HOST_API MaybeRefused CheckSpeed(double unitsPerSecond, std::string_view what);

// The position moved back inside the bounds along each axis that left them, and the velocity
// with its outward part taken away there: the edge of the world stops a body.
HOST_API void KeepInside(Vector& position, Vector& velocity);

}  // namespace testbed
