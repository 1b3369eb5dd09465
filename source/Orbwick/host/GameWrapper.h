// The host's view of the running game for one plug-in: state, objects, hooks, drawables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ActorWrappers.h"
#include "CanvasWrapper.h"
#include "HostApi.h"

class HOST_API GameWrapper {
public:
    // The address names the host's record of the plug-in this wrapper serves.
    explicit GameWrapper(uintptr_t address) : memory_address(address) {}

    bool IsInGame();
    bool IsInOnlineGame();
    // The current game event; null outside a game.
    ServerWrapper GetGameEventAsServer();
    // The player's own car; may be null.
    CarWrapper GetLocalCar();

    // Called once per rendered frame with that frame's canvas.  [game thread]
    void RegisterDrawable(std::function<void(CanvasWrapper)> callback);

    // Called when the named game function runs.  [game thread]
    void HookEvent(std::string_view eventName, std::function<void(std::string)> callback);

    // Called after the named game function has run, with the object it ran on
    // (as a handle of type T), the address of its parameter block, and the name.
    template <typename T>
    void HookEventWithCallerPost(std::string_view eventName,
                                 std::function<void(T, void*, std::string)> callback) {
        HookEventWithCallerPostRaw(
            eventName, [callback = std::move(callback)](uintptr_t caller, void* params,
                                                        std::string name) {
                callback(T(caller), params, std::move(name));
            });
    }
    void HookEventWithCallerPostRaw(std::string_view eventName,
                                    std::function<void(uintptr_t, void*, std::string)> callback);

    // Runs the callback later, on the next game tick.  [game thread]
    void Execute(std::function<void(GameWrapper*)> callback);

    uintptr_t memory_address;
};
