// Checks a library file on disk before the system loader maps it: a damaged file can
// make the system loader fault instead of failing.
#pragma once

#include <optional>
#include <string>

#include "RecordCheck.h"

namespace testbed {

// "file" (missing or unreadable), "format" (not a 64-bit x86-64 ELF shared library) or
// "truncated" (headers or segments reach past the end of the file).
std::optional<CheckFailure> CheckElfLibraryFile(const std::string& path);

}  // namespace testbed
