// A script run as a cursor the caller steps, frame by frame or to the end.
#include "ScriptRun.h"

#include <string>

#include "../base/StopSignal.h"

namespace testbed {

ScriptRun::ScriptRun(const Script& script, Session& session) : script_(script), session_(session) {}

ScriptRun::~ScriptRun() {
    // The line under way is dropped where it stopped (lines_ destroys its coroutines): it runs
    // no more frames and writes nothing more. A failure its last frame left goes with it.
    if (lines_ && !lines_->done()) (void)session_.TakeFrameFailure();
}

FrameTask<> ScriptRun::RunLines() {
    const auto& steps = script_.steps();
    while (next_ < steps.size()) {
        current_ = nullptr;  // between lines
        if (StopIfSignalled()) co_return;
        const Script::Step& step = steps[next_++];
        current_ = &step;
        MaybeRefused refused = co_await step.action.run(session_);
        // A failure raised inside the line's frames by something that could not return it (a
        // page command's frame, a trace that could not be written) refuses the line as well.
        if (MaybeRefused inside = session_.TakeFrameFailure(); inside && !refused) {
            // Said whole, what failed included ("/dev/full: writing the trace failed: ...").
            refused = Refuse({}, inside->Message(), inside->kind);
        }
        // An exception a plug-in let out while the line ran (a hook of a hit, a notifier run
        // from the page) refuses the line with what was thrown.
        if (MaybeRefused fault = session_.TakePluginFault(); fault && !refused) refused = std::move(fault);
        // A draw log that can no longer be written stops the run: what follows would be lost.
        if (!refused && session_.log() && session_.log()->failure()) refused = *session_.log()->failure();
        // A line whose work a stop signal cut short (the library probe it was waiting on) ends
        // the run as stopped, not as refused.
        if (refused && StopIfSignalled()) co_return;
        if (refused) {
            session_.Flush();
            refused->line = step.line;
            refusal_ = std::move(refused);
            state_ = State::Refused;
            current_ = nullptr;
            co_return;
        }
    }
    session_.Flush();
    current_ = nullptr;
    state_ = State::Finished;
}

FrameTask<>& ScriptRun::Lines() {
    if (!lines_) lines_.emplace(RunLines());
    return *lines_;
}

ScriptRun::State ScriptRun::StepFrame() {
    if (done()) return state_;
    FrameTask<>& lines = Lines();
    lines.StepFrame();
    if (!lines.done()) state_ = State::AtFrame;
    return state_;
}

ScriptRun::State ScriptRun::RunToEnd() {
    // Frame by frame (the line under way, if stopped inside one, then the rest), so that a
    // stop signal is looked at after every whole frame.
    while (!done()) {
        if (StopIfSignalled()) break;
        StepFrame();
    }
    return state_;
}

// Stops the run when a stop signal has come: inside the line under way (between two of its
// frames), or before the next line. What ran so far is flushed to the draw log, whole.
bool ScriptRun::StopIfSignalled() {
    const int signal = StopSignal();
    if (signal == 0) return false;
    const auto& steps = script_.steps();
    const Script::Step* next = next_ < steps.size() ? &steps[next_] : nullptr;
    const std::string frame = "at frame " + std::to_string(session_.frame());
    Refusal stopped = StoppedBy(signal, current_ ? frame + ", while this line ran"
                                        : next   ? frame + ", before this line ran"
                                                 : frame + ", after the last line");
    stopped.line = current_ ? current_->line : next ? next->line : 0;
    session_.Flush();
    refusal_ = std::move(stopped);
    state_ = State::Stopped;
    current_ = nullptr;
    return true;
}

}  // namespace testbed
