// A testbed session: the host, the loader, the virtual clock, the frame loop and the world's
// dynamics; the draw log and the other readers of the frame's record are handed what the host
// recorded, frame by frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../host/FrameStep.h"
#include "../host/Host.h"
#include "../base/Refusal.h"
#include "../loader/PluginLoader.h"
#include "../physics/Dynamics.h"
#include "CameraFollow.h"
#include "DrawLog.h"

namespace testbed {

struct SessionOptions {
    std::string pluginDir;      // where "plugin load NAME" looks for libNAME.so
    bool echoConsole = false;   // also print the console's answers on stderr
    bool uiThread = false;      // the settings page runs on a UI thread of its own
    std::string scriptDir{};    // the script file's folder: "plugin load PATH" resolves a
                                // relative PATH against it; empty: the working folder
};

// A session runs its frames through the host's frame step (host/FrameStep.h), handing it the
// world's dynamics; after each frame, and whenever a script line ends, it hands the host's
// journal (the frame's record) to its readers, the draw log first, and clears it.
class Session {
public:
    explicit Session(SessionOptions options);
    // A session over a host another owns (the validator's, running a scene of the author's
    // own): the host's clock is left as it is, and the session leaves the host as it found
    // it (its console sink).
    Session(SessionOptions options, Host& host);
    // Unloads the plug-ins still loaded if its owner did not end it (End); what failed then
    // can no longer be told.
    ~Session();

    // The session's end, which every front end calls after its run: a plug-in fault that no
    // line took (an exception out of the settings page after the last line), then each plug-in
    // still loaded unloaded, newest first, exactly as `plugin unload` unloads it, and what they
    // recorded handed to the readers. The first failure comes back (kind Line for a fault no
    // line took; the unload's refusal, "unloading 'NAME': ...", of kind Check): a plug-in's
    // fault at the end fails the run as one anywhere else does. Later calls find nothing to do.
    MaybeRefused End();
    // True while End runs (for the exit guard's words).
    bool ending() const { return ending_; }

    Host& host() { return host_; }
    const SessionOptions& options() const { return options_; }
    PluginLoader& loader() { return loader_; }

    // The frames the host has run so far; records between frames carry the last frame's number.
    int frame() const { return host_.journal().frame(); }
    int64_t frameStep() const { return frameStep_; }
    void SetFrameStep(int64_t nanoseconds) { frameStep_ = nanoseconds; }

    void SetLog(DrawLogWriter* log) { log_ = log; }
    DrawLogWriter* log() { return log_; }

    // One game frame, through the host's frame step: the clock moves by `step`, queued work
    // runs, the dynamics moves the world (by its physics ticks or a trace when one is on, else
    // by the per-frame motion when that is on), a follow camera takes its place behind its car,
    // drawables draw, frame observers look, and the frame's record goes to its readers. A step
    // that would take the clock past its range runs nothing and is refused;
    // the refusal is also kept (see TakeFrameFailure) for callers that run frames without
    // looking at it.
    MaybeRefused RunFrame(int64_t step);
    // Refused when `count` steps of `step` would take the clock past its range.
    MaybeRefused CheckClockAdvance(int64_t count, int64_t step);
    // Refused when `count` frames of `step` would take the clock past its range, or when one
    // of them would run more physics ticks than an hour of play.
    MaybeRefused CheckFrames(int64_t count, int64_t step);
    // What moves the world: the ticked world, its recording and trace playback, the motion.
    Dynamics& dynamics() { return dynamics_; }
    // The chase and ball cameras (`camera chase`, `camera ball`): each frame, once the world
    // has moved and before the drawables draw, they place the host's camera.
    CameraFollow& cameraFollow() { return cameraFollow_; }
    // What went wrong while frames ran (a trace that could not be written, a clock run out), once.
    MaybeRefused TakeFrameFailure() { return std::exchange(frameFailure_, std::nullopt); }
    // An exception a plug-in let out that no one has taken yet, once, as a refusal (kind Line)
    // that says the plug-in, the entry point and what was thrown.
    MaybeRefused TakePluginFault();
    // Hands the journal (what happened since the last flush) to its readers, then clears it.
    void Flush();
    // Appends a testbed record to the journal, after whatever it holds.
    void Record(std::string_view key, std::string_view json);

    // Called after each frame is drawn, while its record (and only its) is in the journal.
    void AddFrameObserver(std::function<void(Session&)> observer);
    // An observer that could not do its part of the frame (a picture that cannot be written)
    // reports it here: the frame finishes, then RunFrame returns the refusal, so a `frames`
    // line stops at that frame; a frame whose result nobody reads refuses its line at the end
    // (see TakeFrameFailure). The first report of a frame counts.
    void FailFrame(Refusal refusal);
    // Called with every console line the journal recorded, as the journal is flushed (a live
    // window shows the last few).
    void AddConsoleObserver(std::function<void(const std::string&)> observer);

    // "Orbwick" -> <pluginDir>/libOrbwick.so; a relative path (with a '/' or ending in .so)
    // -> <scriptDir>/PATH, so a script finds the library beside it wherever it is run from;
    // an absolute path is kept as it is.
    std::string ResolvePluginPath(const std::string& nameOrPath) const;
    // True when `target` of "plugin load" is a NAME looked up in the plug-in folder.
    static bool IsPluginName(const std::string& target);

    // Ball hits fired so far, from any source (for status displays).
    int hitsFired() const { return host_.journal().hits(); }

private:
    Session(SessionOptions options, std::unique_ptr<Host> owned, Host* host);
    // Every plug-in still loaded unloaded, newest first; the first unload's refusal.
    MaybeRefused UnloadAll();

    SessionOptions options_;
    std::unique_ptr<Host> ownedHost_;  // the host, when the session owns it
    Host& host_;
    ConsoleSink hostsSink_;            // the console sink the host had before, when not owned
    PluginLoader loader_;  // after the host: destroyed first, unloading its plug-ins
    DrawLogWriter* log_ = nullptr;
    int64_t frameStep_ = kDefaultFrameStepNs;
    std::vector<std::function<void(Session&)>> frameObservers_;
    Dynamics dynamics_;
    CameraFollow cameraFollow_;
    MaybeRefused frameFailure_;
    MaybeRefused observerFailure_;  // reported by an observer during the frame under way
    std::vector<std::function<void(const std::string&)>> consoleObservers_;
    bool ending_ = false;
};

}  // namespace testbed
