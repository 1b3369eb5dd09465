// The platform clock as the host keeps it: the OS steady clock, or a virtual one that only
// moves when told (a script's frames), so that the same script gives the same log.
#pragma once

#include <cstdint>
#include <optional>

#include "../../Orbwick/host/HostApi.h"
#include "../base/TimeSum.h"

namespace testbed {

// The platform clock: the OS steady clock, or a virtual one that only moves when told.
class HOST_API Clock {
public:
    int64_t Now() const;
    void SetVirtual(int64_t startNanoseconds) { virtual_ = true; now_ = startNanoseconds; }
    // The reading `count` steps of `step` from now, or nothing past the clock's range.
    std::optional<int64_t> After(int64_t count, int64_t step) const { return TimeAfter(Now(), count, step); }
    // Moves a virtual clock on. Callers ask After first and refuse what does not fit; a step
    // past the range leaves the clock where it is rather than wrapping it.
    void Advance(int64_t nanoseconds) {
        if (std::optional<int64_t> later = TimeAfter(now_, nanoseconds)) now_ = *later;
    }

private:
    bool virtual_ = false;
    int64_t now_ = 0;
};

}  // namespace testbed
