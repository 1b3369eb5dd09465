// The heap in use, from the allocator's own figure.
#include "HeapInUse.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESTBED_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTBED_ASAN_HEAP 1
#endif
#endif

#if defined(TESTBED_ASAN_HEAP)
// The sanitizer runtime's own count; declared here, as GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace testbed {

std::optional<size_t> HeapInUse() {
#if defined(TESTBED_ASAN_HEAP)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
    // Small blocks from the arenas and large ones mapped on their own.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return std::nullopt;
#endif
}

}  // namespace testbed
