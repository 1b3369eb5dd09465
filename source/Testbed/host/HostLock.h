// A plain lock for host state that both sides' threads reach (violations, the Execute queue,
// the variables). std::mutex where the C++ runtime has threads; the Windows build's runtime
// (mingw-w64 with win32 threads) has no std::mutex, so there it is a slim reader/writer lock.
#pragma once

#include "../../Orbwick/host/HostApi.h"

#if !defined(_WIN32)
#include <mutex>
#endif

namespace testbed {

class HOST_API HostLock {
public:
    HostLock() = default;
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;

#if defined(_WIN32)
    void lock();
    void unlock();

private:
    void* state_ = nullptr;  // an SRWLOCK: one pointer, zero when unlocked
#else
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
#endif
};

// Holds a HostLock for the rest of the scope.
class HostLockGuard {
public:
    explicit HostLockGuard(HostLock& lock) : lock_(lock) { lock_.lock(); }
    ~HostLockGuard() { lock_.unlock(); }
    HostLockGuard(const HostLockGuard&) = delete;
    HostLockGuard& operator=(const HostLockGuard&) = delete;

private:
    HostLock& lock_;
};

}  // namespace testbed
