// The few vector operations the bodies' physics needs beyond the world's own arithmetic.
#pragma once

#include <cmath>

#include "../host/World.h"

namespace testbed {

inline float Dot(Vector a, Vector b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline float Length(Vector v) { return std::sqrt(Dot(v, v)); }

}  // namespace testbed
