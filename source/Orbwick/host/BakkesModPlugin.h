// The plug-in base class the host's loader talks to, and the handles it fills in.
#pragma once

#include <memory>

#include "CVarManagerWrapper.h"
#include "GameWrapper.h"
#include "HostApi.h"

namespace BakkesMod::Plugin {

// Every plug-in derives from this class. Layout (the host relies on it):
//   [vtable: onLoad, onUnload] [cvarManagerHandle] [gameWrapperHandle]
// There is deliberately no virtual destructor on this side: the plug-in object is
// destroyed through the handle that created it, and the destructor slot of the
// plug-in's vtables belongs to its settings-window side.
class PLUGIN_API BakkesModPlugin {
public:
    // Filled by the host's loader before onLoad; each plug-in gets handles of its own.
    // The plug-in never assigns them.
    std::shared_ptr<CVarManagerWrapper> cvarManagerHandle;  // = empty until loaded
    std::shared_ptr<GameWrapper> gameWrapperHandle;         // = empty until loaded

    BakkesModPlugin();
    BakkesModPlugin(const BakkesModPlugin& other);
    BakkesModPlugin(BakkesModPlugin&& other) noexcept;
    ~BakkesModPlugin();
    BakkesModPlugin& operator=(const BakkesModPlugin& other);
    BakkesModPlugin& operator=(BakkesModPlugin&& other) noexcept;

    // [loader thread] after the handles are filled: make registrations here.
    virtual void onLoad();
    // [loader thread] before the object is released; registrations are the host's to remove.
    virtual void onUnload();
};

}  // namespace BakkesMod::Plugin
