// A host with the plug-in under test loaded once per fuzzing run, reset between inputs.
#include "FuzzedPlugin.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

FuzzedPlugin& FuzzedPlugin::Get() {
    // Never destroyed: at exit the plug-in's own globals may already be gone (a library
    // loaded again during the run registers its destructors after this fixture), so the
    // session must not unload it then.
    static FuzzedPlugin* fixture = new FuzzedPlugin;
    return *fixture;
}

FuzzedPlugin::FuzzedPlugin() : session_(testbed::SessionOptions{ORBWICK_PLUGIN_DIR, false}) {
    session_.SetLog(&log_);
    LoadPlugin();
}

void FuzzedPlugin::LoadPlugin() {
    auto loaded = session_.loader().Load(session_.ResolvePluginPath(kPluginName));
    if (!loaded) {
        std::fprintf(stderr, "fuzz: the plug-in under test did not load: %s\n", loaded.refusal().Message().c_str());
        std::abort();
    }
}

bool FuzzedPlugin::PluginIntact() {
    const auto& plugins = session_.loader().plugins();
    if (plugins.size() != 1 || plugins.front()->name != kPluginName) return false;
    for (const testbed::Registration& r : host().RegistrationsOf(plugins.front()->pluginId))
        if (r.kind == testbed::Registration::Kind::Variable && !host().variables().Find(r.name)) return false;
    return true;
}

void FuzzedPlugin::Reset() {
    testbed::Host& h = host();
    h.RunQueuedWork();
    session_.Flush();
    if (!PluginIntact()) {
        while (!session_.loader().plugins().empty())
            session_.loader().Unload(session_.loader().plugins().back()->name);
        LoadPlugin();
        if (!PluginIntact()) {
            std::fprintf(stderr, "fuzz: the plug-in under test did not come back whole after a reload\n");
            std::abort();
        }
    }
    (void)session_.TakeFrameFailure();
    // Fuzzed scripts neither record nor play traces, but the trace harness plays them: the
    // playback, the physics and its car paths go.
    session_.dynamics().StopPlaying();
    session_.dynamics().physics() = testbed::PhysicsWorld{};
    h.world() = testbed::World{};
    h.camera() = testbed::Camera{};
    h.journal().Clear();
    h.journal().setCallLogging(false);
    h.clock().SetVirtual(testbed::kDefaultClockStartNs);
    session_.SetFrameStep(testbed::kDefaultFrameStepNs);
    for (const testbed::Variable* v : h.variables().All())
        if (v->text != v->defaultText)
            h.variables().SetFromText(*h.variables().Find(v->name), v->defaultText);
}

void FuzzedPlugin::PlaceMatch() {
    testbed::World& world = host().world();
    world.SetState(testbed::GameState::OfflineGame);
    world.PlaceBall({0.0f, 0.0f, 300.0f});
    world.PlaceCar(testbed::World::kLocalCarName, {0.0f, -400.0f, 17.0f});
}

}  // namespace fuzz
