// The host's UI thread: UI frames handed over whole, one at a time.
#include "UiThread.h"

#include <utility>

#include "../host/HostRules.h"

namespace testbed::ui {

UiThread::UiThread() : thread_([this] { Loop(); }) {}

UiThread::~UiThread() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void UiThread::Run(const std::function<void()>& work) {
    if (OnThisThread()) {  // a UI frame asking for another: it runs in place
        work();
        return;
    }
    std::unique_lock lock(mutex_);
    work_ = &work;
    changed_.notify_all();
    changed_.wait(lock, [this] { return work_ == nullptr; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void UiThread::Loop() {
    const SideScope ui(ThreadSide::Ui);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || work_ != nullptr; });
        if (work_ == nullptr) return;  // stopping, with nothing left to run
        const std::function<void()>* work = work_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*work)();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        failure_ = failure;
        work_ = nullptr;
        changed_.notify_all();
    }
}

}  // namespace testbed::ui
