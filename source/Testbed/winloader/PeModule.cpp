// A plug-in library as a Windows DLL: LoadLibrary, GetProcAddress, its PE sections, FreeLibrary.
#include "PeModule.h"

#include <cstdio>

#include "PeModuleMap.h"

namespace testbed {

// Holds one loaded DLL by its system handle, from Open through symbol and section lookups to
// Close, with failures to load or unload returned as refusals carrying the system's error text. A
// null handle means nothing is loaded, and the path is kept after Close so that StillMapped can
// still ask for the library.
std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text ? text : "";
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return "error " + std::to_string(code) + (message.empty() ? "" : " (" + message + ")");
}

PeModule::~PeModule() {
    if (module_) FreeLibrary(module_);
}

MaybeRefused PeModule::CheckFile(const std::string&, CheckList&) { return std::nullopt; }

MaybeRefused PeModule::Open(const std::string& path) {
    path_ = path;
    // Given a full path, this flag makes the search for the DLL's own dependencies start in its
    // folder instead of the program's.
    module_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module_) return Refuse("open", "cannot load '" + path + "': " + SystemMessage(GetLastError()), RefusalKind::Check);
    return std::nullopt;
}

const void* PeModule::Symbol(const char* name) const {
    return module_ ? reinterpret_cast<const void*>(GetProcAddress(module_, name)) : nullptr;
}

ModuleMap PeModule::Sections() const { return MapPeModule(module_); }

MaybeRefused PeModule::Close() {
    if (!module_) return std::nullopt;
    const BOOL freed = FreeLibrary(module_);
    // Cleared even when FreeLibrary failed, so neither the destructor nor a second Close releases
    // the handle again.
    module_ = nullptr;
    if (!freed) return Refuse("unload", "FreeLibrary: " + SystemMessage(GetLastError()), RefusalKind::Check);
    return std::nullopt;
}

// GetModuleHandleA takes no reference, so asking does not keep the library loaded.
bool PeModule::StillMapped() const { return GetModuleHandleA(path_.c_str()) != nullptr; }

std::string PeModule::Where() const {
    char text[48];
    std::snprintf(text, sizeof text, "at %p", static_cast<void*>(module_));
    return text;
}

}  // namespace testbed
