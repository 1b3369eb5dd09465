// Fiber: a second stack in the same thread, switched to and from with swapcontext.
#include "Fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TESTBED_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTBED_FIBER_ASAN 1
#endif
#endif
#ifdef TESTBED_FIBER_ASAN
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(__SANITIZE_THREAD__)
#define TESTBED_FIBER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESTBED_FIBER_TSAN 1
#endif
#endif
#ifdef TESTBED_FIBER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace testbed {

namespace {

#ifdef TESTBED_FIBER_ASAN
// Called just before a switch with the bounds of the stack about to be entered; FinishSwitch
// completes it as the first step on that stack.
void StartSwitch(void** fakeStack, const void* bottom, size_t size) {
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
}
void FinishSwitch(void* fakeStack, const void** bottom, size_t* size) {
    __sanitizer_finish_switch_fiber(fakeStack, bottom, size);
}
#else
void StartSwitch(void**, const void*, size_t) {}
void FinishSwitch(void*, const void**, size_t*) {}
#endif

// ThreadSanitizer follows each stack as a fiber of its own; it must be told of every switch.
#ifdef TESTBED_FIBER_TSAN
void* CreateTsanFiber() { return __tsan_create_fiber(0); }
void DestroyTsanFiber(void* fiber) {
    if (fiber) __tsan_destroy_fiber(fiber);
}
void* CurrentTsanFiber() { return __tsan_get_current_fiber(); }
void SwitchTsanFiber(void* fiber) { __tsan_switch_to_fiber(fiber, 0); }
#else
void* CreateTsanFiber() { return nullptr; }
void DestroyTsanFiber(void*) {}
void* CurrentTsanFiber() { return nullptr; }
void SwitchTsanFiber(void*) {}
#endif

}  // namespace

Fiber::Fiber(std::function<void()> body, size_t stackBytes) : body_(std::move(body)), tsanFiber_(CreateTsanFiber()) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages and adds one for the guard: with 4096-byte pages, 5000 bytes become
    // 8192 + 4096 = 12288.
    mappedBytes_ = (stackBytes + page - 1) / page * page + page;
    stack_ = mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (stack_ == MAP_FAILED) throw std::bad_alloc();
    // The lowest page stays unmapped for reading and writing: an overflow faults there.
    mprotect(stack_, page, PROT_NONE);
    // makecontext only modifies a context that getcontext has already filled in.
    getcontext(&context_);
    context_.uc_stack.ss_sp = static_cast<char*>(stack_) + page;
    context_.uc_stack.ss_size = mappedBytes_ - page;
    context_.uc_link = nullptr;  // the body never falls off the end: Enter switches back itself
    // makecontext passes int arguments, so the pointer travels as two 32-bit halves that Enter
    // joins again.
    const auto self = reinterpret_cast<uintptr_t>(this);
    makecontext(&context_, reinterpret_cast<void (*)()>(&Fiber::Enter), 2, unsigned(self >> 32),
                unsigned(self & 0xffffffffu));
}

Fiber::~Fiber() {
    DestroyTsanFiber(tsanFiber_);
    if (stack_) munmap(stack_, mappedBytes_);
}

// First code on the new stack. It has no earlier fake stack to restore, hence the null, and it
// records the bounds of Resume's stack for the switches back.
void Fiber::Enter(unsigned high, unsigned low) {
    auto* self = reinterpret_cast<Fiber*>((uintptr_t(high) << 32) | uintptr_t(low));
    FinishSwitch(nullptr, &self->callerBottom_, &self->callerSize_);
    // An exception cannot unwind from this stack into the caller's, so it is stored here and
    // Resume rethrows it on its own side.
    try {
        self->body_();
    } catch (...) {
        self->escaped_ = std::current_exception();
    }
    // Both flags must be set before the switch, since nothing after setcontext runs.
    self->finished_ = true;
    self->running_ = false;
    // This stack is done: nothing of it is kept for a return.
    StartSwitch(nullptr, self->callerBottom_, self->callerSize_);
    SwitchTsanFiber(self->tsanCaller_);
    setcontext(&self->caller_);
}

void Fiber::Resume() {
    // Resuming a finished fiber, or one from inside its own body, does nothing.
    if (finished_ || running_) return;
    running_ = true;
    started_ = true;
    void* fake = nullptr;
    StartSwitch(&fake, context_.uc_stack.ss_sp, context_.uc_stack.ss_size);
    tsanCaller_ = CurrentTsanFiber();
    SwitchTsanFiber(tsanFiber_);
    // Comes back here when Yield or the end of Enter switches to `caller_`.
    swapcontext(&caller_, &context_);
    FinishSwitch(fake, nullptr, nullptr);
    if (escaped_) {
        std::exception_ptr escaped = std::move(escaped_);
        escaped_ = nullptr;
        std::rethrow_exception(escaped);
    }
}

void Fiber::Yield() {
    // Cleared before leaving, or the next Resume would return at once.
    running_ = false;
    StartSwitch(&fakeStack_, callerBottom_, callerSize_);
    SwitchTsanFiber(tsanCaller_);
    swapcontext(&context_, &caller_);
    // Reached only on the next Resume, which may come from another stack, so the caller's bounds
    // are read afresh.
    FinishSwitch(fakeStack_, &callerBottom_, &callerSize_);
}

}  // namespace testbed
