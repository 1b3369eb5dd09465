// The few vector operations the bodies' physics needs beyond the world's own arithmetic.
#pragma once

#include <cmath>

#include "../host/World.h"

namespace testbed {

inline float Dot(Vector a, Vector b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline float Length(Vector v) { return std::sqrt(Dot(v, v)); }
inline Vector Cross(Vector a, Vector b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
// The unit vector along v; zero for a zero vector.
inline Vector Normalized(Vector v) {
    const float length = Length(v);
    return length > 0.0f ? v / length : Vector{};
}

}  // namespace testbed
