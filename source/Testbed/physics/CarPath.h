// A car's path: keyframes of time, position and orientation, smoothly interpolated.
#pragma once

#include <string>
#include <vector>

#include "../host/World.h"
#include "../base/Refusal.h"

namespace testbed {

struct PathKey {
    double seconds = 0.0;       // from the moment the path starts
    Vector location{};          // the car's origin
    Orientation rotation{};
};

// Where a path puts the car at one moment.
struct PathPose {
    Vector location{};
    Vector velocity{};          // the path's derivative, game units / s
    Orientation rotation{};
};

class CarPath {
public:
    // Appends a key; refused (and not added) when its time is before the last key's or a
    // number is not finite.
    MaybeRefused Add(const PathKey& key);
    const std::vector<PathKey>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }
    double endSeconds() const { return keys_.empty() ? 0.0 : keys_.back().seconds; }

    // The pose at `seconds`, clamped to the first and last keys. Positions follow a cubic
    // Hermite curve whose tangents are Catmull-Rom's (neighbour to neighbour, over their
    // time apart); orientations turn along the shortest arc between keys.
    PathPose At(double seconds) const;

private:
    Vector Tangent(size_t i) const;
    std::vector<PathKey> keys_;
};

}  // namespace testbed
