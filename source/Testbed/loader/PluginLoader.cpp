// The testbed's plug-in loader for ELF shared libraries.
#include "PluginLoader.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "ElfFileCheck.h"
#include "RecordCheck.h"

namespace testbed {

using BakkesMod::Plugin::BakkesModPlugin;
using BakkesMod::Plugin::PluginRecord;

namespace {

std::string Refusal(const std::string& path, const std::string& check, const std::string& reason) {
    return "cannot load '" + path + "': " + check + ": " + reason;
}

// The loaded segments of the library behind a dlopen handle.
ModuleMap MapModule(void* library) {
    ModuleMap map;
    link_map* link = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &link) != 0 || !link) return map;
    struct Search {
        ElfW(Addr) base;
        ModuleMap* map;
    } search{link->l_addr, &map};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_addr != s->base) return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD) continue;
                const uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
                s->map->segments.push_back({begin, begin + ph.p_memsz, (ph.p_flags & PF_X) != 0});
            }
            return 1;
        },
        &search);
    return map;
}

std::string AbsolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    return path;
}

}  // namespace

PluginLoader::PluginLoader(Host& host) : host_(host) {}

PluginLoader::~PluginLoader() {
    while (!plugins_.empty()) {
        std::string ignored;
        Unload(plugins_.back()->name, &ignored);
    }
}

void PluginLoader::AddUnloadObserver(std::function<void(LoadedPlugin&)> observer) {
    unloadObservers_.push_back(std::move(observer));
}

LoadedPlugin* PluginLoader::Find(std::string_view name) {
    for (auto& p : plugins_)
        if (p->name == name) return p.get();
    return nullptr;
}

LoadedPlugin* PluginLoader::Load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& check, const std::string& reason) -> LoadedPlugin* {
        if (error) *error = Refusal(path, check, reason);
        return nullptr;
    };

    if (auto failure = CheckElfLibraryFile(path)) return fail(failure->check, failure->reason);

    const std::string absolute = AbsolutePath(path);
    void* library = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        return fail("open", reason ? reason : "the system loader refused it");
    }
    auto close = [&](const std::string& check, const std::string& reason) {
        dlclose(library);
        return fail(check, reason);
    };

    const ModuleMap module = MapModule(library);
    const auto* record = static_cast<const PluginRecord*>(dlsym(library, "exports"));
    if (auto failure = CheckPluginRecord(record, module)) return close(failure->check, failure->reason);

    auto loaded = std::make_unique<LoadedPlugin>();
    loaded->path = path;
    loaded->library = library;
    loaded->record = record;
    loaded->name = *ReadModuleText(module, record->classId, kMaxRecordText);
    loaded->displayName = *ReadModuleText(module, record->displayName, kMaxRecordText);
    loaded->version = *ReadModuleText(module, record->versionText, kMaxRecordText);
    loaded->sourcePath = *ReadModuleText(module, record->sourcePath, kMaxSourcePath);
    if (Find(loaded->name)) return close("unique", "a plug-in named '" + loaded->name + "' is already loaded");

    std::shared_ptr<BakkesModPlugin>* handle = record->createFn();
    if (handle == nullptr || !*handle) return close("create", "createFn returned no plug-in");

    PluginContext& context = host_.AddPlugin(loaded->name);
    loaded->pluginId = context.id;
    loaded->plugin = *handle;
    loaded->plugin->cvarManagerHandle = context.cvarManager;
    loaded->plugin->gameWrapperHandle = context.gameWrapper;
    loaded->plugin->onLoad();

    plugins_.push_back(std::move(loaded));
    return plugins_.back().get();
}

bool PluginLoader::Unload(std::string_view name, std::string* error) {
    auto it = std::find_if(plugins_.begin(), plugins_.end(),
                           [&](const auto& p) { return p->name == name; });
    if (it == plugins_.end()) {
        if (error) *error = "no plug-in named '" + std::string(name) + "' is loaded";
        return false;
    }
    std::unique_ptr<LoadedPlugin> loaded = std::move(*it);
    plugins_.erase(it);

    for (auto& observer : unloadObservers_) observer(*loaded);
    loaded->plugin->onUnload();
    // Its code is about to go away: nothing of it may be called again. Variables stay.
    host_.RemoveRegistrations(loaded->pluginId);
    loaded->plugin.reset();
    loaded->record->destroyFn();
    host_.RetirePlugin(loaded->pluginId);

    const std::string absolute = AbsolutePath(loaded->path);
    dlclose(loaded->library);

    std::string problems;
    if (void* still = dlopen(absolute.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(still);
        problems = "the library stayed in memory after unloading";
    }
    if (const long held = host_.HandleReferencesHeldBy(loaded->pluginId); held > 0) {
        if (!problems.empty()) problems += "; ";
        problems += "the plug-in still holds " + std::to_string(held) + " host handle(s)";
    }
    host_.ForgetPlugin(loaded->pluginId);
    if (!problems.empty()) {
        if (error) *error = "unloading '" + loaded->name + "': " + problems;
        return false;
    }
    return true;
}

}  // namespace testbed
