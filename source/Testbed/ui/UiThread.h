// The host's UI thread: the settings page's UI frames run on a thread of their own, as in a
// real host, while the world, the hooks, the drawables and Execute work stay on the thread
// that runs the game frames.
//
// A UI frame is handed over whole: the frame thread gives it to the UI thread and waits until
// it is done. So the Dear ImGui context is used by one thread at a time (the UI thread while
// it draws; the frame thread only between UI frames, to place the pointer of a page command
// or to render the frame's draw data), a script's log comes out in the same order as without
// the thread, and the only way from the page to the game is what the page hands to Execute.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace testbed::ui {

class UiThread {
public:
    // Starts the thread; it stays on the host's UI side for its whole life.
    UiThread();
    // Stops the thread and waits for it.
    ~UiThread();
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // [frame thread] Runs `work` on the UI thread and returns when it is done. An exception
    // thrown by the work is thrown again here.
    void Run(const std::function<void()>& work);

    // True on the UI thread itself.
    bool OnThisThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* work_ = nullptr;  // = the work handed over, until it is done
    std::exception_ptr failure_;
    bool stop_ = false;
    std::thread thread_;  // last: started once everything it uses exists
};

}  // namespace testbed::ui
