// The plug-in lifecycle, written once for every module kind: the module's file checks,
// open, the record, create, the handles, onLoad; and back: onUnload, the registrations
// removed, destroy, close, and a check that nothing is held. Only this code calls a
// record's createFn and destroyFn and a plug-in's onLoad and onUnload.
//
// The checks, in order (each module kind puts its file checks in front):
//   open · exports · api-version · texts · entry-points · unique · create · load
//   … (the caller's own: frame, settings, sides, handles) …
//   unload · verify
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "../../Orbwick/host/BakkesModPlugin.h"
#include "../../Orbwick/host/PluginRecord.h"
#include "../host/Host.h"
#include "Checks.h"
#include "Module.h"

namespace testbed {

struct LoadedPlugin {
    std::string path;        // the library file as opened
    std::string name;        // the record's classId: how scripts name the plug-in
    std::string displayName;
    std::string version;
    std::string sourcePath;
    std::unique_ptr<Module> module;
    const BakkesMod::Plugin::PluginRecord* record = nullptr;
    std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> plugin;  // the host's own copy
    int pluginId = 0;                                            // the host's record of it
};

// True when a plug-in of that name is already loaded ("unique" fails then).
using NameTaken = std::function<bool(const std::string& name)>;

// Checks and loads the library at `path` through `module`. On refusal nothing of the
// library stays: it is closed, and the host has no record of it.
Checked<std::unique_ptr<LoadedPlugin>> LoadPlugin(Host& host, std::unique_ptr<Module> module,
                                                  const std::string& path, CheckList& checks,
                                                  const NameTaken& nameTaken = {});

// Unloads a plug-in and closes its library ("unload"), then checks that the library left
// memory and that the plug-in holds none of the host's handles ("verify"). The plug-in is
// gone either way; a refusal says what stayed behind.
MaybeRefused UnloadPlugin(Host& host, std::unique_ptr<LoadedPlugin> plugin, CheckList& checks);

}  // namespace testbed
