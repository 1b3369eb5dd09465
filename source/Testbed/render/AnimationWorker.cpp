// The encoder thread behind AnimationWorker.
#include "AnimationWorker.h"

namespace testbed {

// A queue of 0 is raised to 1, since Add waits for a size below the limit and would otherwise wait
// forever.
AnimationWorker::AnimationWorker(int width, int height, std::size_t queued, WebpOptions options)
    : animation_(width, height, options), width_(width), height_(height), queued_(queued < 1 ? 1 : queued) {
    thread_ = std::thread([this] { Run(); });
}

AnimationWorker::~AnimationWorker() { Stop(); }

// Frames already queued are still encoded before the thread ends. A second call finds nothing to
// join.
void AnimationWorker::Stop() {
    {
        // Released before the join, because Run needs this mutex to finish.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

MaybeRefused AnimationWorker::Add(const Image& frame, int durationMs) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.size() < queued_ || failure_; });
    if (failure_) return failure_;
    if (stopping_) return Refuse({}, "WebP: frame added after the animation was finished", RefusalKind::File);
    Job job;
    if (!spare_.empty()) {
        job.frame = std::move(spare_.back());
        spare_.pop_back();
    }
    // The pixels are copied without the lock, so the encoder isn't held up meanwhile.
    lock.unlock();
    job.frame.width = frame.width;
    job.frame.height = frame.height;
    job.frame.rgba.assign(frame.rgba.begin(), frame.rgba.end());   // keeps its memory when the size matches
    job.durationMs = durationMs;
    lock.lock();
    jobs_.push_back(std::move(job));
    lock.unlock();
    changed_.notify_all();
    return {};
}

void AnimationWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
        if (jobs_.empty()) return;   // stopping, and nothing left to encode
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // The frame being encoded is no longer in jobs_, so Write needs this flag to wait for it.
        busy_ = true;
        lock.unlock();
        MaybeRefused failure = animation_.Add(job.frame, job.durationMs);
        lock.lock();
        busy_ = false;
        spare_.push_back(std::move(job.frame));
        if (failure && !failure_) failure_ = std::move(failure);
        // The first failure is kept for good and drops the waiting frames; Add and Write then
        // return it.
        if (failure_) jobs_.clear();
        changed_.notify_all();
    }
}

MaybeRefused AnimationWorker::Write(const std::filesystem::path& path) {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return (jobs_.empty() && !busy_) || failure_; });
        if (failure_) return failure_;
    }
    // Joining the encoder first leaves animation_ to this thread alone.
    Stop();
    return animation_.Write(path);
}

}  // namespace testbed
