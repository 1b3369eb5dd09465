// A car's path: keyframes with Catmull-Rom tangents and shortest-arc orientations.
#include "CarPath.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "../host/WorldLimits.h"
#include "Rotation.h"

namespace testbed {

namespace {
// Builds a path from keys and evaluates it at a given time. Add is the gatekeeper: it keeps key
// times finite and strictly increasing, which At needs for its binary search and for dividing by
// the time between two keys. Tangents are not stored but worked out from the neighbouring keys on
// demand, so adding a key also reshapes the curve leading into the key that was last before.
std::string Seconds(double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    // to_chars writes no terminator, so the string is built from the two ends.
    return std::string(buffer, end) + " s";
}

bool Finite(Vector v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }
// The average speed from one key to a later one, in units a second.
double SpeedBetween(const PathKey& from, const PathKey& to) {
    const double distance = std::hypot(double(to.location.X) - from.location.X, double(to.location.Y) - from.location.Y,
                                       double(to.location.Z) - from.location.Z);
    return distance / (to.seconds - from.seconds);
}

bool Finite(Orientation o) { return std::isfinite(o.yaw) && std::isfinite(o.pitch) && std::isfinite(o.roll); }
}  // namespace

MaybeRefused CarPath::Add(const PathKey& key) {
    // NaN compares false with everything, so it would slip past both this sign test and the order
    // test below without isfinite.
    if (!std::isfinite(key.seconds) || key.seconds < 0)
        return Refuse("path", "a key's time must be a finite number of seconds from 0");
    if (!Finite(key.location)) return Refuse("path", "a key's position must be finite numbers");
    if (!Finite(key.rotation)) return Refuse("path", "a key's orientation must be finite numbers");
    if (!keys_.empty() && key.seconds <= keys_.back().seconds)
        return Refuse("path", "key times must go forward: " + Seconds(key.seconds) + " does not come after " +
                                  Seconds(keys_.back().seconds));
    if (MaybeRefused outside = CheckPosition(key.location, "path")) return outside;
    // The speeds the path implies: its curve leaves each key at the speed from the key
    // before to the key after (the new key's own: from the key before it), so keys close in
    // time and far apart would fling the car.
    const size_t n = keys_.size();
    // With keys at 0 s and 1 s and a new one at 3 s, the first round checks the 2 s stretch and
    // the second the 3 s one, which becomes the tangent at 1 s. A first key has nothing to check.
    for (size_t back = 1; back <= std::min<size_t>(n, 2); ++back) {
        const PathKey& from = keys_[n - back];
        if (MaybeRefused fast = CheckSpeed(SpeedBetween(from, key), "path"))
            return Refuse("path", "from the key at " + Seconds(from.seconds) + " to the key at " +
                                      Seconds(key.seconds) + ": " + fast->why);
    }
    keys_.push_back(key);
    return std::nullopt;
}

// Needs at least one key. At either end the missing neighbour is replaced by the key itself,
// giving a one-sided slope.
Vector CarPath::Tangent(size_t i) const {
    const size_t before = i == 0 ? 0 : i - 1;
    const size_t after = std::min(i + 1, keys_.size() - 1);
    const double span = keys_[after].seconds - keys_[before].seconds;
    if (span <= 0) return {};
    return (keys_[after].location - keys_[before].location) / float(span);
}

PathPose CarPath::At(double seconds) const {
    if (keys_.empty()) return {};
    if (keys_.size() == 1 || seconds <= keys_.front().seconds)
        return {keys_.front().location, {}, keys_.front().rotation};
    if (seconds >= keys_.back().seconds) {
        const size_t last = keys_.size() - 1;
        return {keys_[last].location, Tangent(last), keys_[last].rotation};
    }
    // The early returns leave a time strictly between the first and last keys, so both i and i + 1
    // are valid. With keys at 0, 1 and 3 s, a time of 1 s gives i = 1 and s = 0.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), seconds,
                                       [](double t, const PathKey& k) { return t < k.seconds; });
    const size_t i = size_t(next - keys_.begin()) - 1;
    const PathKey& a = keys_[i];
    const PathKey& b = keys_[i + 1];
    const double h = b.seconds - a.seconds;
    const double s = (seconds - a.seconds) / h;
    // Tangents are per second, but the basis runs over s from 0 to 1, so they are scaled by h here
    // and the derivative is divided by h below.
    const Vector ma = Tangent(i) * float(h);
    const Vector mb = Tangent(i + 1) * float(h);

    // Hermite basis and its derivative in s.
    const double s2 = s * s, s3 = s2 * s;
    const float h00 = float(2 * s3 - 3 * s2 + 1), h10 = float(s3 - 2 * s2 + s);
    const float h01 = float(-2 * s3 + 3 * s2), h11 = float(s3 - s2);
    const float d00 = float(6 * s2 - 6 * s), d10 = float(3 * s2 - 4 * s + 1);
    const float d01 = float(-6 * s2 + 6 * s), d11 = float(3 * s2 - 2 * s);

    PathPose pose;
    pose.location = a.location * h00 + ma * h10 + b.location * h01 + mb * h11;
    pose.velocity = (a.location * d00 + ma * d10 + b.location * d01 + mb * d11) / float(h);
    pose.rotation = Slerp(Quaternion::FromOrientation(a.rotation), Quaternion::FromOrientation(b.rotation), s)
                        .ToOrientation();
    return pose;
}

}  // namespace testbed
