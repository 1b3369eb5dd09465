// The plug-in's face towards the host's loader: the exported record, the two entry
// points, the one plug-in object, and what it registers at load.
#include "Orbwick.h"

#include "PluginState.h"
#include "Settings.h"
#include "host/GameEvents.h"
#include "host/PluginRecord.h"

using BakkesMod::Plugin::BakkesModPlugin;

// [loader thread] Creates the plug-in object on first call. Returns the address of the
// library's own handle; the host copies it. Later calls create nothing.
extern "C" PLUGIN_API std::shared_ptr<BakkesModPlugin>* getPlugin() {
    if (!pluginSingleton) pluginSingleton = std::make_shared<Orbwick>();
    return &pluginSingleton;
}

// [loader thread] Releases the library's handle; the object dies with the last copy.
extern "C" PLUGIN_API void deleteMe() {
    if (pluginSingleton) pluginSingleton.reset();
}

// Read by the host's loader before anything else in this library.
extern "C" PLUGIN_API const BakkesMod::Plugin::PluginRecord exports = {
    BakkesMod::Plugin::kPluginApiVersion,  // apiVersion
    __FILE__,                              // sourcePath
    "Orbwick",                             // classId
    "Orbwick Ring",                        // displayName
    "1.0.0.2",                             // versionText
    1,                                     // typeFlags
    &getPlugin,                            // createFn
    &deleteMe,                             // destroyFn
};

void Orbwick::onLoad() {
    sharedCvarManager = cvarManagerHandle;

    for (const settings::VariableDefinition& v : settings::kVariables)
        cvarManagerHandle->registerCvar(v.name, v.defaultText, v.description, true, v.hasMin, v.min,
                                        v.hasMax, v.max, true);

    // Kept for players' bindings; it has nothing to do.
    cvarManagerHandle->registerNotifier(
        "Initialize", [](std::vector<std::string> /*arguments*/) {}, "", 0);

    gameWrapperHandle->RegisterDrawable([this](CanvasWrapper canvas) { RenderOverlay(canvas); });
    gameWrapperHandle->HookEvent(kRoundStartEvent,
                                 [this](std::string eventName) { OnRoundStart(std::move(eventName)); });
    gameWrapperHandle->HookEvent(kGameDestroyedEvent,
                                 [this](std::string eventName) { OnGameDestroyed(std::move(eventName)); });
    gameWrapperHandle->HookEventWithCallerPost<CarWrapper>(
        kBallHitEvent, [this](CarWrapper caller, void* params, std::string eventName) {
            OnBallHit(caller, params, std::move(eventName));
        });
}

// Registrations are the host's to remove.
void Orbwick::onUnload() {}

std::string Orbwick::SettingsTitle() { return "Orbwick"; }
