// Splitting a console line into words: blanks separate, double quotes group.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../../Orbwick/host/HostApi.h"
#include "../base/Refusal.h"

namespace testbed {

// Words of the line; refused (with the column) for a quote that is never closed.
HOST_API Checked<std::vector<std::string>> SplitConsoleLine(std::string_view line);

}  // namespace testbed
