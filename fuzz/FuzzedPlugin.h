// A host with the plug-in under test loaded once for a whole fuzzing run, put back to a
// fresh world before each input: loading the library for every input would cost about a
// millisecond, more than most inputs take to run.
#pragma once

#include <ostream>
#include <streambuf>

#include "Orbwick/host/GameEvents.h"
#include "Testbed/script/DrawLog.h"
#include "Testbed/script/Session.h"

namespace fuzz {

// How scripts and the loader name the plug-in under test.
inline constexpr const char* kPluginName = "Orbwick";

class FuzzedPlugin {
public:
    // The one fixture of the process; loads the plug-in on first use and stops the run
    // if it cannot (the harness would fuzz nothing).
    static FuzzedPlugin& Get();

    testbed::Session& session() { return session_; }
    testbed::Host& host() { return session_.host(); }

    // Before each input: the work an input left queued runs, then the world and its
    // physics, camera, clock, frame step, call logging and every variable's value are reset. The plug-in
    // is loaded again only when an input unloaded it, loaded a second one or took one of
    // its variables away. The plug-in's own memory (its markers) carries over, as it does
    // from one match to the next in a game.
    void Reset();

    // An offline game with a ball and the player's car near it, the scene most plug-in
    // code needs before it draws anything.
    void PlaceMatch();

private:
    FuzzedPlugin();
    void LoadPlugin();
    bool PluginIntact();

    // Draw-log text is formatted in full and then dropped.
    struct Discard : std::streambuf {
        int overflow(int c) override { return c; }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    };
    Discard discard_;
    std::ostream logStream_{&discard_};
    testbed::DrawLogWriter log_{logStream_};
    testbed::Session session_;
};

}  // namespace fuzz
