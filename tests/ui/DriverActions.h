// Driver actions run whole by tests, which never step them frame by frame.
#pragma once

#include <string>
#include <utility>

#include "Testbed/base/Refusal.h"
#include "Testbed/script/FrameTask.h"

namespace uitest {

// The reason an action was refused ("what: why"), or "" when it was done: a failed check
// prints the driver's own reason.
inline std::string RefusalOf(testbed::FrameTask<testbed::MaybeRefused> action) {
    const testbed::MaybeRefused refused = std::move(action).RunToEnd();
    return refused ? refused->Message() : "";
}

}  // namespace uitest
