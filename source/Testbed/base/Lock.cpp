// The lock on Windows: an SRWLOCK kept in one pointer.
#include "Lock.h"

#if defined(_WIN32)
#include <windows.h>

namespace testbed {

static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK is one pointer");

void Lock::lock() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }
void Lock::unlock() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }

}  // namespace testbed
#endif
