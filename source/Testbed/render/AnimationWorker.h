// Frames added to a WebP animation on a thread of its own, so that the next frames render
// while earlier ones are encoded. The frames go in the order given, so the file is the same,
// byte for byte, as one encoded on the calling thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "WebpAnimation.h"

namespace testbed {

class AnimationWorker {
public:
    // At most `queued` frames wait for the encoder; Add blocks while the queue is full.
    AnimationWorker(int width, int height, std::size_t queued = 4, WebpOptions options = {});
    ~AnimationWorker();   // encodes what is queued, then stops the thread
    AnimationWorker(const AnimationWorker&) = delete;
    AnimationWorker& operator=(const AnimationWorker&) = delete;

    // Copies the frame into the queue. Throws the encoder's RenderError if an earlier frame failed.
    void Add(const Image& frame, int durationMs);
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Waits for every queued frame, then writes the file (see WebpAnimation::Write).
    void Write(const std::filesystem::path& path);

private:
    struct Job {
        Image frame;
        int durationMs = 0;
    };
    void Run();
    void Stop();
    void RethrowFailure();   // with the lock held

    WebpAnimation animation_;
    const int width_;
    const int height_;
    const std::size_t queued_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::vector<Image> spare_;   // encoded frames' memory, reused for the next ones
    bool busy_ = false;          // = the thread is encoding a frame taken off the queue
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace testbed
