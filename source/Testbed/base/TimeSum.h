// Adding durations to times, written once. The clock, frames, physics ticks and trace times
// are 64-bit nanosecond counts; every sum of a time and a duration goes through here, so
// none of them can wrap past the largest reading: the edge of the range is an answer
// ("nothing"), which the caller turns into a refusal of its line.
#pragma once

#include <cstdint>
#include <optional>

namespace testbed {

// `time` plus `duration`, or nothing when the sum leaves the 64-bit range.
inline std::optional<int64_t> TimeAfter(int64_t time, int64_t duration) {
    int64_t sum = 0;
    if (__builtin_add_overflow(time, duration, &sum)) return std::nullopt;
    return sum;
}

// `time` plus `count` steps of `step`, or nothing when the product or the sum leaves the range.
inline std::optional<int64_t> TimeAfter(int64_t time, int64_t count, int64_t step) {
    int64_t total = 0;
    if (__builtin_mul_overflow(count, step, &total)) return std::nullopt;
    return TimeAfter(time, total);
}

}  // namespace testbed
