// The testbed's plug-in loader for scripts, over the shared lifecycle and ELF modules.
#include "PluginLoader.h"

#include <algorithm>

#include "ElfModule.h"

namespace testbed {

PluginLoader::PluginLoader(Host& host) : host_(host) {}

PluginLoader::~PluginLoader() {
    while (!plugins_.empty()) Unload(plugins_.back()->name);
}

// Observers cannot be removed, and the destructor's unloads call them too, so whatever one
// captures must stay valid until the loader is gone.
void PluginLoader::AddUnloadObserver(std::function<void(LoadedPlugin&)> observer) {
    unloadObservers_.push_back(std::move(observer));
}

// The pointer survives growth of the list, which holds owning pointers, but not the plug-in's
// Unload.
LoadedPlugin* PluginLoader::Find(std::string_view name) {
    for (auto& p : plugins_)
        if (p->name == name) return p.get();
    return nullptr;
}

Checked<LoadedPlugin*> PluginLoader::Load(const std::string& path) {
    CheckList checks;
    // The lambda runs once the record is read and before createFn, so a duplicate name is refused
    // without creating an object.
    auto loaded = LoadPlugin(host_, std::make_unique<ElfModule>(), path, checks,
                             [this](const std::string& name) { return Find(name) != nullptr; });
    if (!loaded) return loaded.refusal();
    plugins_.push_back(std::move(*loaded));
    return plugins_.back().get();
}

MaybeRefused PluginLoader::Unload(std::string_view name) {
    auto it = std::find_if(plugins_.begin(), plugins_.end(),
                           [&](const auto& p) { return p->name == name; });
    if (it == plugins_.end())
        return Refuse("", "no plug-in named '" + std::string(name) + "' is loaded");
    std::unique_ptr<LoadedPlugin> loaded = std::move(*it);
    // Erased before the outcome is known: even a refused unload shortens the list, so the
    // destructor's loop ends.
    plugins_.erase(it);

    for (auto& observer : unloadObservers_) observer(*loaded);
    // Copied because `name` may view the plug-in's own string, as it does from the destructor, and
    // UnloadPlugin destroys that.
    const std::string leaving = loaded->name;
    CheckList checks;
    if (auto refused = UnloadPlugin(host_, std::move(loaded), checks))
        return Refuse("unloading '" + leaving + "'", refused->why, RefusalKind::Check);
    return std::nullopt;
}

}  // namespace testbed
