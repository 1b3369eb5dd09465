// Frame tasks: work that runs game frames and can stop after any of them — inside `frames 240`,
// inside a page command's own frames — and go on from there when its caller steps again.
//
// A FrameTask is a C++20 coroutine. It runs a frame the plain way and then says
// `co_await EndOfFrame{}`: a caller that steps frame by frame (the live window, a test) gets
// control back there; a caller that runs to the end does not stop. A task awaits the tasks it
// calls with `co_await`, however deep, and the chain keeps its progress in the coroutines' own
// frames: no command is written as a state machine, no stack is switched, and no run is unwound
// by an exception. One loop drives the chain (Drive): a task that starts, ends or stops hands
// control back to it, so a long run of lines never deepens the machine stack.
//
// A task is lazy: nothing of it runs until it is awaited or driven. Destroying a task that
// stopped after a frame destroys every task under it, locals included: the rest of its work
// never runs, and it runs no more frames.
//
// Writing one:
// - await a task in the expression that makes it (`co_await driver.Click(widget)`);
// - a coroutine keeps its parameters, not what they refer to: take strings and values by value;
// - a lambda that is itself a coroutine keeps its captures only as long as the lambda lives:
//   let the lambda call a named coroutine function instead;
// - g++ 12 miscompiles `co_await` inside a plain `if` condition (`if (!co_await t())` takes
//   the wrong branch): await into a variable first, or declare it in the condition
//   (`if (MaybeRefused refused = co_await t())`), which it compiles right.
#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace testbed {

template <class T = void>
class FrameTask;

namespace frame_task {

// What the tasks of one chain share: the outermost task and all it awaits, however deep.
struct Chain {
    std::coroutine_handle<> next;  // what the driving loop resumes next; empty when nothing is due
    bool stopAtFrames = false;     // the caller steps frame by frame
    bool stopped = false;          // a frame has ended and the chain waits for the next step
};

struct PromiseBase {
    Chain ownChain;                  // the chain, while this task is the outermost
    Chain* chain = &ownChain;        // an awaited task joins its awaiter's chain
    std::coroutine_handle<> parent;  // the task awaiting this one; none for the outermost
    std::exception_ptr escaped;      // thrown where the awaiter (or the driver) takes the result

    std::suspend_always initial_suspend() const noexcept { return {}; }
    // At its end a task hands control back to the driving loop, which resumes its awaiter.
    struct Final {
        bool await_ready() const noexcept { return false; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> self) const noexcept {
            self.promise().chain->next = self.promise().parent;
        }
        void await_resume() const noexcept {}
    };
    Final final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { escaped = std::current_exception(); }
};

template <class T>
struct Promise : PromiseBase {
    std::optional<T> value;
    FrameTask<T> get_return_object() noexcept;
    template <class U = T>
    void return_value(U&& result) {
        value.emplace(std::forward<U>(result));
    }
};

template <>
struct Promise<void> : PromiseBase {
    FrameTask<void> get_return_object() noexcept;
    void return_void() const noexcept {}
};

// A result known before the task starts: work that runs no frames has no coroutine at all.
template <class T>
struct Ready {
    std::optional<T> value;
};
template <>
struct Ready<void> {};

}  // namespace frame_task

// `co_await EndOfFrame{}` right after a frame has run: where a caller stepping frame by frame
// gets control back. Without such a caller it does not stop.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> self) const noexcept {
        frame_task::Chain& chain = *self.promise().chain;
        if (!chain.stopAtFrames) return false;  // goes on at once
        chain.next = self;
        chain.stopped = true;
        return true;
    }
    void await_resume() const noexcept {}
};

template <class T>
class [[nodiscard]] FrameTask {
public:
    using promise_type = frame_task::Promise<T>;

    // Done already, with its result: for work that runs no frames.
    template <class U>
        requires(!std::is_void_v<T> && !std::is_same_v<std::remove_cvref_t<U>, FrameTask> &&
                 std::is_constructible_v<T, U &&>)
    explicit FrameTask(U&& result) {
        ready_.value.emplace(std::forward<U>(result));
    }
    FrameTask(FrameTask&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)), ready_(std::move(other.ready_)) {}
    FrameTask& operator=(FrameTask&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, nullptr);
            ready_ = std::move(other.ready_);
        }
        return *this;
    }
    FrameTask(const FrameTask&) = delete;
    FrameTask& operator=(const FrameTask&) = delete;
    // A task stopped after a frame is abandoned: it and the tasks it awaits end here.
    ~FrameTask() {
        if (handle_) handle_.destroy();
    }

    bool done() const { return !handle_ || handle_.done(); }

    // Runs until a frame has ended (the task stops there) or the task ends.
    void StepFrame() { Drive(true); }
    // Runs every frame left without stopping.
    void Finish() { Drive(false); }
    // Runs every frame left without stopping and returns the result: for callers that never step.
    T RunToEnd() && {
        Drive(false);
        return Result();
    }

    // Awaited from another task: runs as part of its chain, then gives its result.
    class Awaiter {
    public:
        explicit Awaiter(FrameTask& task) : task_(task) {}
        bool await_ready() const noexcept { return !task_.handle_; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> awaiting) const noexcept {
            promise_type& started = task_.handle_.promise();
            started.parent = awaiting;
            started.chain = awaiting.promise().chain;
            started.chain->next = task_.handle_;
        }
        T await_resume() const { return task_.Result(); }

    private:
        FrameTask& task_;
    };
    Awaiter operator co_await() && noexcept { return Awaiter(*this); }

private:
    friend promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    explicit FrameTask(Handle handle) : handle_(handle) { handle_.promise().ownChain.next = handle_; }

    // The one loop that resumes a chain: every task that starts, ends or stops comes back here.
    void Drive(bool stopAtFrames) {
        if (done()) return;
        frame_task::Chain& chain = *handle_.promise().chain;
        chain.stopAtFrames = stopAtFrames;
        chain.stopped = false;
        while (!chain.stopped && chain.next) std::exchange(chain.next, nullptr).resume();
        if (handle_.done() && handle_.promise().escaped)
            std::rethrow_exception(std::exchange(handle_.promise().escaped, nullptr));
    }

    T Result() {
        if (!handle_) {
            if constexpr (!std::is_void_v<T>) return std::move(*ready_.value);
            else return;
        }
        if (handle_.promise().escaped) std::rethrow_exception(std::exchange(handle_.promise().escaped, nullptr));
        if constexpr (!std::is_void_v<T>) return std::move(*handle_.promise().value);
    }

    Handle handle_ = nullptr;
    frame_task::Ready<T> ready_;
};

namespace frame_task {

template <class T>
FrameTask<T> Promise<T>::get_return_object() noexcept {
    return FrameTask<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}

inline FrameTask<void> Promise<void>::get_return_object() noexcept {
    return FrameTask<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

}  // namespace frame_task

}  // namespace testbed
