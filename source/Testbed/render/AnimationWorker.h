// Frames added to a WebP animation on a thread of its own, so that the next frames render
// while earlier ones are encoded. The frames go in the order given, so the file is the same,
// byte for byte, as one encoded on the calling thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "../base/Refusal.h"
#include "WebpAnimation.h"

namespace testbed {

class AnimationWorker {
public:
    // At most `queued` frames wait for the encoder; Add blocks while the queue is full.
    AnimationWorker(int width, int height, std::size_t queued = 4, WebpOptions options = {});
    ~AnimationWorker();   // encodes what is queued, then stops the thread
    AnimationWorker(const AnimationWorker&) = delete;
    AnimationWorker& operator=(const AnimationWorker&) = delete;

    // Copies the frame into the queue. Refused with the encoder's reason once an earlier
    // frame failed: the thread hands its failure over as a value, and takes no more frames.
    MaybeRefused Add(const Image& frame, int durationMs);
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Waits for every queued frame, then writes the file (see WebpAnimation::Write); refused
    // with the first frame's failure, or when the file cannot be written.
    MaybeRefused Write(const std::filesystem::path& path);

private:
    struct Job {
        Image frame;
        int durationMs = 0;
    };
    void Run();
    void Stop();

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
    MaybeRefused failure_;       // the first frame the encoder refused, kept for the caller
    std::thread thread_;
};

}  // namespace testbed
