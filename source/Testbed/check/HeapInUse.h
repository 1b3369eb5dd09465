// The heap in use, as the allocator itself counts it: under AddressSanitizer its own figure
// of live allocations, else glibc's (mallinfo2). Resident memory would not do: the
// sanitizer's quarantine keeps freed blocks resident for a while.
#pragma once

#include <cstddef>
#include <optional>

namespace testbed {

// Bytes allocated and not freed; none where the allocator does not tell.
std::optional<size_t> HeapInUse();

}  // namespace testbed
