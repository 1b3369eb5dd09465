// A plug-in library as an ELF shared object: dlopen, dlsym, its loaded segments, dlclose.
#include "ElfModule.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "ElfFileCheck.h"
#include "ElfSymbolCheck.h"
#include "LibraryProbe.h"

namespace testbed {

namespace {

// The absolute form matters twice: dlopen searches its library directories for a name without a
// slash, and StillMapped repeats the same string later, when a relative path could mean another
// file. If realpath fails, the path is returned as given, and dlopen reports the problem.
std::string AbsolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    return path;
}

// l_addr is the load bias, the amount added to each address written in the file, and
// dl_iterate_phdr reports the same value as dlpi_addr. Returns 0 when the loader gives no link
// map.
ElfW(Addr) BaseOf(void* library) {
    link_map* link = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &link) != 0 || !link) return 0;
    return link->l_addr;
}

}  // namespace

ElfModule::~ElfModule() {
    if (library_) dlclose(library_);
}

MaybeRefused ElfModule::CheckFile(const std::string& path, CheckList& checks) {
    // The order matters: the symbol check parses headers that the file check has already bounded,
    // and the probe comes last. The first refusal ends the sequence.
    if (auto refused = CheckElfLibraryFile(path, checks)) return refused;
    if (auto refused = CheckElfSymbols(path, checks)) return refused;
    return ProbeLibrary(path, checks);
}

MaybeRefused ElfModule::Open(const std::string& path) {
    absolute_ = AbsolutePath(path);
    // RTLD_NOW resolves every function symbol here, so an undefined one refuses the open instead
    // of failing at a later call. RTLD_LOCAL keeps the library's symbols from satisfying libraries
    // loaded after it.
    library_ = dlopen(absolute_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        // dlerror clears its message as it returns it, so it is called once and the result kept.
        const char* reason = dlerror();
        return Refuse("open", reason ? ExplainLoaderRefusal(reason) : "the system loader refused it",
                      RefusalKind::Check);
    }
    return std::nullopt;
}

const void* ElfModule::Symbol(const char* name) const {
    return library_ ? dlsym(library_, name) : nullptr;
}

ModuleMap ElfModule::Sections() const {
    ModuleMap map;
    if (!library_) return map;
    struct Search {
        ElfW(Addr) base;
        ModuleMap* map;
    } search{BaseOf(library_), &map};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            // Returning 0 moves on to the next loaded object; the 1 below ends the walk once this
            // library's segments are collected.
            if (info->dlpi_addr != s->base) return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD) continue;
                // With a base of 0x7f0000000000, a p_vaddr of 0x1000 and a p_memsz of 0x2500, the
                // segment runs from 0x7f0000001000 up to, not including, 0x7f0000003500. p_memsz
                // also covers zero-filled data that the file does not hold.
                const uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
                s->map->segments.push_back({begin, begin + ph.p_memsz, (ph.p_flags & PF_X) != 0});
            }
            return 1;
        },
        &search);
    return map;
}

MaybeRefused ElfModule::Close() {
    if (!library_) return std::nullopt;
    const int status = dlclose(library_);
    // Cleared before the status is looked at, so that the destructor does not close the handle a
    // second time after a failed dlclose.
    library_ = nullptr;
    if (status != 0) {
        const char* reason = dlerror();
        return Refuse("unload", std::string("dlclose: ") + (reason ? reason : "failed"), RefusalKind::Check);
    }
    return std::nullopt;
}

bool ElfModule::StillMapped() const {
    // RTLD_NOLOAD gives a handle only if the library is already in memory, and that handle counts
    // as a reference, so it is closed again at once.
    void* still = dlopen(absolute_.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still) dlclose(still);
    return still != nullptr;
}

std::string ElfModule::WhyStillMapped() const { return ExplainStillMapped(absolute_); }

std::string ElfModule::Where() const {
    char text[48];
    std::snprintf(text, sizeof text, "at 0x%llx", static_cast<unsigned long long>(library_ ? BaseOf(library_) : 0));
    return text;
}

}  // namespace testbed
