// Splitting a console line into words: blanks separate, double quotes group.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../Orbwick/host/HostApi.h"

namespace testbed {

// Words of the line; nullopt (with the reason) for an unterminated quote.
HOST_API std::optional<std::vector<std::string>> SplitConsoleLine(std::string_view line,
                                                                  std::string* error);

}  // namespace testbed
