// The testbed's plug-in loader for scripts: loads ELF libraries through the shared
// lifecycle, keeps the plug-ins it loaded by name, and unloads them again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../host/Host.h"
#include "../base/Refusal.h"
#include "Lifecycle.h"

namespace testbed {

class PluginLoader {
public:
    explicit PluginLoader(Host& host);
    // Unloads whatever is still loaded, newest first.
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // Loads a library; a refusal names the failed check (what) and says why. Nothing of a
    // refused library stays.
    Checked<LoadedPlugin*> Load(const std::string& path);

    // Unloads by name. Problems found after the fact (the library stayed in memory, the
    // plug-in kept host handles) are refused as "unloading 'NAME'"; the plug-in is gone all
    // the same.
    MaybeRefused Unload(std::string_view name);

    LoadedPlugin* Find(std::string_view name);
    const std::vector<std::unique_ptr<LoadedPlugin>>& plugins() const { return plugins_; }

    // Called just before a plug-in is unloaded, while its code is still there: whoever
    // holds a reference to it (the settings UI) lets go here.
    void AddUnloadObserver(std::function<void(LoadedPlugin&)> observer);

private:
    Host& host_;
    std::vector<std::unique_ptr<LoadedPlugin>> plugins_;
    std::vector<std::function<void(LoadedPlugin&)>> unloadObservers_;
};

}  // namespace testbed
