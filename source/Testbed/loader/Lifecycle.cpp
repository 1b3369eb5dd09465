// The plug-in lifecycle over a module: load (checks, create, handles, onLoad) and unload
// (onUnload, registrations, destroy, close, verify).
#include "Lifecycle.h"

#include <cstdio>
#include <map>

namespace testbed {

using BakkesMod::Plugin::BakkesModPlugin;
using BakkesMod::Plugin::PluginRecord;

namespace {

std::string Hex(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

// "variable 10, command 1, drawable 1, hook 3": what a plug-in registered, kind by kind.
std::string CountRegistrations(const std::vector<Registration>& registrations) {
    std::map<std::string, int> counts;
    for (const Registration& r : registrations) ++counts[std::string(RegistrationKindName(r.kind))];
    std::string text;
    for (const auto& [kind, count] : counts)
        text += (text.empty() ? "" : ", ") + kind + " " + std::to_string(count);
    return text.empty() ? "nothing" : text;
}

// [SECTION] Load, phase by phase. Each phase past "open" leaves the library open when it is
// refused: LoadPlugin closes it.

// The module kind's file checks, then "open": mapping runs the library's static initialisers.
MaybeRefused OpenModule(Module& module, const std::string& path, CheckList& checks) {
    if (auto refused = module.CheckFile(path, checks)) return refused;
    checks.Begin("open");
    checks.Calling("the library's static initialisers");
    if (auto refused = module.Open(path)) return checks.Fail("open", refused->why);
    checks.Pass("open", "mapped '" + path + "' " + module.Where());
    return std::nullopt;
}

// The exported record checked ("exports" to "entry-points"), and the plug-in it describes.
Checked<std::unique_ptr<LoadedPlugin>> ReadRecord(Module& module, const std::string& path, CheckList& checks) {
    const ModuleMap map = module.Sections();
    const auto* record = static_cast<const PluginRecord*>(module.Symbol("exports"));
    if (auto refused = CheckPluginRecord(record, map, checks)) return *refused;
    auto loaded = std::make_unique<LoadedPlugin>();
    loaded->path = path;
    loaded->record = record;
    loaded->name = *ReadModuleText(map, record->classId, kMaxRecordText);
    loaded->displayName = *ReadModuleText(map, record->displayName, kMaxRecordText);
    loaded->version = *ReadModuleText(map, record->versionText, kMaxRecordText);
    loaded->sourcePath = *ReadModuleText(map, record->sourcePath, kMaxSourcePath);
    return loaded;
}

// "create": one object, one handle, however often the host asks.
MaybeRefused CreatePlugin(LoadedPlugin& loaded, CheckList& checks) {
    const PluginRecord* record = loaded.record;
    checks.Begin("create");
    // The plug-in has no record with the host yet: an exception out of createFn is caught
    // here, as the host's boundary catches the others.
    std::shared_ptr<BakkesModPlugin>* handle = nullptr;
    std::shared_ptr<BakkesModPlugin>* again = nullptr;
    try {
        checks.Calling("createFn");
        handle = record->createFn();
        if (handle != nullptr && *handle) again = record->createFn();
    } catch (...) {
        return checks.Fail("create", CurrentExceptionAsFault(loaded.name, "createFn").Message());
    }
    if (handle == nullptr || !*handle) return checks.Fail("create", "createFn returned no plug-in");
    BakkesModPlugin* object = handle->get();
    if (again != handle || again->get() != object) {
        record->destroyFn();
        return checks.Fail("create", "a second createFn call returned another handle or object");
    }
    loaded.plugin = *handle;
    checks.Pass("create", "object at " + Hex(object) + "; a second call returned the same handle");
    return std::nullopt;
}

// "load": the handles first, then onLoad, through which the plug-in registers.
MaybeRefused CallOnLoad(Host& host, LoadedPlugin& loaded, CheckList& checks) {
    checks.Begin("load");
    PluginContext& context = host.AddPlugin(loaded.name);
    loaded.pluginId = context.id;
    loaded.plugin->cvarManagerHandle = context.cvarManager;
    loaded.plugin->gameWrapperHandle = context.gameWrapper;
    bool loadedWell = false;
    {
        // Loading runs on the game side, as the plug-in's own code.
        const SideScope game(ThreadSide::Game, loaded.pluginId);
        checks.Calling("onLoad");
        loadedWell = host.CallPlugin(loaded.pluginId, "onLoad", [&] { loaded.plugin->onLoad(); });
    }
    if (!loadedWell) {
        // An exception left onLoad: the plug-in is taken out again (what it registered, its
        // object, its library), and the load fails with what was thrown.
        std::optional<PluginFault> fault = host.TakeFault();
        host.RemoveRegistrations(loaded.pluginId);
        loaded.plugin.reset();
        checks.Calling("destroyFn");
        host.CallPlugin(loaded.pluginId, "destroyFn", [&] { loaded.record->destroyFn(); });
        host.TakeFault();  // the first exception is the one to tell
        host.RetirePlugin(loaded.pluginId);
        host.ForgetPlugin(loaded.pluginId);
        return checks.Fail("load", fault ? fault->Message() : "onLoad failed");
    }
    checks.Pass("load", "onLoad registered " + CountRegistrations(host.RegistrationsOf(loaded.pluginId)));
    return std::nullopt;
}

}  // namespace

Checked<std::unique_ptr<LoadedPlugin>> LoadPlugin(Host& host, std::unique_ptr<Module> module,
                                                  const std::string& path, CheckList& checks,
                                                  const NameTaken& nameTaken) {
    if (MaybeRefused refused = OpenModule(*module, path, checks)) return *refused;
    auto refused = [&](Refusal refusal) {
        module->Close();
        return refusal;
    };
    Checked<std::unique_ptr<LoadedPlugin>> read = ReadRecord(*module, path, checks);
    if (!read) return refused(read.refusal());
    std::unique_ptr<LoadedPlugin> loaded = std::move(*read);

    checks.Begin("unique");
    if (nameTaken && nameTaken(loaded->name))
        return refused(checks.Fail("unique", "a plug-in named '" + loaded->name + "' is already loaded"));
    checks.Pass("unique", "no other plug-in is named '" + loaded->name + "'");

    if (MaybeRefused failed = CreatePlugin(*loaded, checks)) return refused(std::move(*failed));
    if (MaybeRefused failed = CallOnLoad(host, *loaded, checks)) return refused(std::move(*failed));
    loaded->module = std::move(module);
    return loaded;
}

MaybeRefused UnloadPlugin(Host& host, std::unique_ptr<LoadedPlugin> loaded, CheckList& checks) {
    checks.Begin("unload");
    // A plug-in whose code threw is still taken out whole; the first exception fails the check.
    if (!host.Faulted(loaded->pluginId)) {
        const SideScope game(ThreadSide::Game, loaded->pluginId);
        checks.Calling("onUnload");
        host.CallPlugin(loaded->pluginId, "onUnload", [&] { loaded->plugin->onUnload(); });
    }
    std::optional<PluginFault> fault = host.TakeFault();
    // Its code is about to go away: nothing of it may be called again. Variables stay.
    host.RemoveRegistrations(loaded->pluginId);
    loaded->plugin.reset();
    checks.Calling("destroyFn");
    host.CallPlugin(loaded->pluginId, "destroyFn", [&] { loaded->record->destroyFn(); });
    if (std::optional<PluginFault> destroyed = host.TakeFault(); destroyed && !fault) fault = std::move(destroyed);
    host.RetirePlugin(loaded->pluginId);
    // Closing runs the library's static destructors.
    checks.Calling("the library's static destructors");
    const MaybeRefused closed = loaded->module->Close();
    if (closed) {
        host.ForgetPlugin(loaded->pluginId);
        return checks.Fail("unload", closed->why);
    }
    if (fault) {
        host.ForgetPlugin(loaded->pluginId);
        return checks.Fail("unload", fault->Message());
    }
    checks.Pass("unload", "onUnload, registrations removed, destroyFn, library closed");

    if (checks.Skips("verify")) {
        host.ForgetPlugin(loaded->pluginId);
        checks.Skip("verify");
        return std::nullopt;
    }
    checks.Begin("verify");
    std::string problems;
    if (loaded->module->StillMapped()) {
        problems = "the library stayed in memory after unloading";
        if (const std::string why = loaded->module->WhyStillMapped(); !why.empty()) problems += ": " + why;
    }
    if (const long held = host.HandleReferencesHeldBy(loaded->pluginId); held > 0) {
        if (!problems.empty()) problems += "; ";
        problems += "the plug-in still holds " + std::to_string(held) + " host handle(s)";
    }
    host.ForgetPlugin(loaded->pluginId);
    if (!problems.empty()) return checks.Fail("verify", problems);
    checks.Pass("verify", "the library left memory; no host handle is held");
    return std::nullopt;
}

}  // namespace testbed
