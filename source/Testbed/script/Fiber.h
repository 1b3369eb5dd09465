// Fiber: a second stack in the same thread, so a script can stop after any game frame — in
// the middle of `frames 240` or of a page command's own frames — and go on when asked.
//
// Only one side runs at a time and nothing crosses threads: Resume() runs the body until it
// calls Yield() or returns; Yield() goes back to Resume's caller. The OpenGL and Dear ImGui
// state of the thread is shared by both sides, as it would be in one plain call stack.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <exception>
#include <functional>

namespace testbed {

class Fiber {
public:
    explicit Fiber(std::function<void()> body, size_t stackBytes = kDefaultStackBytes);
    // The body must have returned (a fiber cannot be torn down in the middle of its stack).
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Runs the body until it yields or returns. An exception the body lets out comes out here.
    void Resume();
    // From inside the body: back to the caller of Resume.
    void Yield();

    bool finished() const { return finished_; }
    bool running() const { return running_; }

    // Large enough for the plug-in, Dear ImGui and the renderer's calls; pages are only
    // committed as they are touched.
    static constexpr size_t kDefaultStackBytes = size_t(8) << 20;

private:
    static void Enter(unsigned high, unsigned low);

    std::function<void()> body_;
    void* stack_ = nullptr;  // the mapping, a guard page at its low end
    size_t mappedBytes_ = 0;
    ucontext_t context_{};
    ucontext_t caller_{};
    bool started_ = false;
    bool running_ = false;
    bool finished_ = false;
    std::exception_ptr escaped_;
    // AddressSanitizer must be told when the stack changes under it.
    void* fakeStack_ = nullptr;
    const void* callerBottom_ = nullptr;
    size_t callerSize_ = 0;
    // So must ThreadSanitizer: this stack's fiber and the caller's.
    void* tsanFiber_ = nullptr;
    void* tsanCaller_ = nullptr;
};

}  // namespace testbed
