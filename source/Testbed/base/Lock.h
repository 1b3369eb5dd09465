// A plain lock for state that threads of both sides reach (the host's violations, Execute
// queue and variables; the claims on open files). std::mutex where the C++ runtime has threads; the Windows build's runtime
// (mingw-w64 with win32 threads) has no std::mutex, so there it is a slim reader/writer lock.
#pragma once

#if !defined(_WIN32)
#include <mutex>
#endif

namespace testbed {

class Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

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

// Holds a Lock for the rest of the scope.
class LockGuard {
public:
    explicit LockGuard(Lock& lock) : lock_(lock) { lock_.lock(); }
    ~LockGuard() { lock_.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Lock& lock_;
};

}  // namespace testbed
