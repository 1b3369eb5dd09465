// The testbed's plug-in loader: opens a library, checks its record, creates the plug-in,
// hands it its handles; unloads it and makes sure it really left.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../Orbwick/host/BakkesModPlugin.h"
#include "../../Orbwick/host/PluginRecord.h"
#include "../host/Host.h"

namespace testbed {

struct LoadedPlugin {
    std::string path;        // the library file as opened
    std::string name;        // the record's classId: how scripts name the plug-in
    std::string displayName;
    std::string version;
    std::string sourcePath;
    void* library = nullptr;
    const BakkesMod::Plugin::PluginRecord* record = nullptr;
    std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> plugin;  // the host's own copy
    int pluginId = 0;                                            // the host's record of it
};

class PluginLoader {
public:
    explicit PluginLoader(Host& host);
    // Unloads whatever is still loaded, newest first.
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // Loads a library; on refusal returns nullptr and sets `error` to
    // "cannot load '<path>': <check>: <reason>". Nothing of a refused library stays.
    LoadedPlugin* Load(const std::string& path, std::string* error);

    // Unloads by name. Problems found after the fact (the library stayed in memory, the
    // plug-in kept host handles) are reported in `error` and make it return false.
    bool Unload(std::string_view name, std::string* error);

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
