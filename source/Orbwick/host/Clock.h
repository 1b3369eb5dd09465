// The platform clock: a monotonic reading in nanoseconds.
#pragma once

#include <cstdint>

#include "HostApi.h"

#if defined(ORBWICK_OWN_CLOCK)
#include <chrono>

// Built for a host that does not provide the clock: read the OS steady clock directly.
inline int64_t MonotonicNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
#else
// Provided by the host, so that a scripted host can run the plug-in on a virtual clock.
HOST_API int64_t MonotonicNow();
#endif
