// A script run as a cursor the caller steps, frame by frame or to the end.
#include "ScriptRun.h"

namespace testbed {

ScriptRun::ScriptRun(const Script& script, Session& session) : script_(script), session_(session) {}

ScriptRun::~ScriptRun() {
    if (!fiber_ || fiber_->finished()) return;
    // The line under way finishes on its own stack, its frames refused, so that everything
    // on that stack is destroyed the normal way.
    session_.Halt();
    yieldAtFrames_ = false;
    fiber_->Resume();
    session_.TakeFrameFailure();
}

void ScriptRun::RunLines() {
    const auto& steps = script_.steps();
    while (next_ < steps.size() && !session_.halted()) {
        const Script::Step& step = steps[next_++];
        current_ = &step;
        MaybeRefused refused = step.action.run(session_);
        // A failure raised inside the line's frames by something that could not return it (a
        // page command's frame, a trace that could not be written) refuses the line as well.
        if (MaybeRefused inside = session_.TakeFrameFailure(); inside && !refused) {
            // Said whole, what failed included ("/dev/full: writing the trace failed: ...").
            refused = Refuse({}, inside->Message(), inside->kind);
        }
        // A draw log that can no longer be written stops the run: what follows would be lost.
        if (!refused && session_.log() && session_.log()->failure()) refused = *session_.log()->failure();
        if (refused) {
            session_.Flush();
            refused->line = step.line;
            refusal_ = std::move(refused);
            state_ = State::Refused;
            current_ = nullptr;
            return;
        }
    }
    session_.Flush();
    current_ = nullptr;
    state_ = State::Finished;
}

ScriptRun::State ScriptRun::StepFrame() {
    if (done()) return state_;
    if (!fiber_) fiber_ = std::make_unique<Fiber>([this] { RunLines(); });
    yieldAtFrames_ = true;
    session_.SetFrameEnd([this] {
        if (yieldAtFrames_) fiber_->Yield();
    });
    fiber_->Resume();
    session_.SetFrameEnd({});
    if (!fiber_->finished()) state_ = State::AtFrame;
    return state_;
}

ScriptRun::State ScriptRun::RunToEnd() {
    if (done()) return state_;
    yieldAtFrames_ = false;
    if (fiber_) {
        fiber_->Resume();  // the line under way, then the rest, without stopping
    } else {
        RunLines();  // on the caller's own stack
    }
    return state_;
}

}  // namespace testbed
