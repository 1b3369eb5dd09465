// The description record a plug-in library exports as `exports`, read by the host's loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "BakkesModPlugin.h"

namespace BakkesMod::Plugin {

// The record layout the host's loader speaks.
inline constexpr int32_t kPluginApiVersion = 95;

// Returns the address of the library's one shared handle to its plug-in object; the
// host takes its own copy from there. The handle stays owned by the library.
using CreatePluginFn = std::shared_ptr<BakkesModPlugin>* (*)();
// Releases the library's handle; the object dies with the last copy.
using DestroyPluginFn = void (*)();

// 64 bytes on 64-bit targets. Texts and functions live inside the plug-in library and
// stay valid while it is loaded.  [read by the loader thread]
struct PluginRecord {
    int32_t apiVersion;           // = kPluginApiVersion   // checked first
    const char* sourcePath;       // compile-time path of the plug-in's main source file
    const char* classId;          // plug-in class name
    const char* displayName;      // name shown to the user
    const char* versionText;      // plug-in version
    uint32_t typeFlags;           // = 1
    CreatePluginFn createFn;      // = getPlugin
    DestroyPluginFn destroyFn;    // = deleteMe
};

static_assert(sizeof(void*) == 8, "the record's layout is defined for 64-bit targets");
static_assert(sizeof(PluginRecord) == 64);
static_assert(offsetof(PluginRecord, apiVersion) == 0);
static_assert(offsetof(PluginRecord, sourcePath) == 8);
static_assert(offsetof(PluginRecord, classId) == 16);
static_assert(offsetof(PluginRecord, displayName) == 24);
static_assert(offsetof(PluginRecord, versionText) == 32);
static_assert(offsetof(PluginRecord, typeFlags) == 40);
static_assert(offsetof(PluginRecord, createFn) == 48);
static_assert(offsetof(PluginRecord, destroyFn) == 56);

}  // namespace BakkesMod::Plugin
