// A script run as a cursor: the caller steps it to the next game frame, or to the end.
//
// Every front end drives a script this way — the headless program and the benchmarks run it
// to the end, the live window steps it a frame at a time and shows each picture, tests do
// either. A step can stop inside a line: `frames 240` runs many frames, and a page command
// runs frames of its own; the line goes on at the next step. Each line's work is a FrameTask
// (a coroutine that stops after its frames), so the line under way keeps its progress in its
// own coroutine frames: no command is written as a state machine, no stack is switched, and
// no run is unwound by an exception.
#pragma once

#include <optional>

#include "../base/Refusal.h"
#include "FrameTask.h"
#include "Script.h"
#include "Session.h"

namespace testbed {

class ScriptRun {
public:
    enum class State {
        Ready,     // nothing has run yet
        AtFrame,   // stopped after a game frame; more of the script may follow
        Finished,  // every line ran
        Refused,   // a line was refused: refusal() says which and why; nothing after it ran
        Stopped,   // a stop signal came (base/StopSignal.h): refusal() says where; nothing after it ran
    };

    // Both must outlive the run.
    ScriptRun(const Script& script, Session& session);
    // A run stopped inside a line is abandoned: the rest of that line runs no more frames
    // and writes nothing more to the draw log, and no later line runs.
    ~ScriptRun();
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // Runs until the next game frame has been drawn, or the script ends, or a line is refused.
    // A stop signal is looked at between lines.
    State StepFrame();
    // Runs the rest of the script, looking at the stop signal between frames and lines: a
    // signal stops the run there, after a whole frame.
    State RunToEnd();

    State state() const { return state_; }
    bool done() const { return state_ == State::Finished || state_ == State::Refused || state_ == State::Stopped; }
    // The refused line's refusal (with its line number), or where a stop signal stopped the
    // run (kind Interrupted or Terminated); nothing while neither happened.
    const MaybeRefused& refusal() const { return refusal_; }
    // The line under way (also while stopped inside it); null before the first and after the last.
    const Script::Step* current() const { return current_; }

private:
    FrameTask<> RunLines();
    FrameTask<>& Lines();
    bool StopIfSignalled();

    const Script& script_;
    Session& session_;
    size_t next_ = 0;
    const Script::Step* current_ = nullptr;
    std::optional<FrameTask<>> lines_;  // made at the first step
    State state_ = State::Ready;
    MaybeRefused refusal_;
};

// Runs a whole script: nothing back when every line ran, or the refused line's refusal.
inline MaybeRefused RunToEnd(const Script& script, Session& session) {
    ScriptRun run(script, session);
    run.RunToEnd();
    return run.refusal();
}

}  // namespace testbed
