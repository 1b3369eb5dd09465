// Checks a plug-in's exported record before the host trusts it. Shared by every loader
// (the Linux one and the Windows one), which differ only in how they map the module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../../Orbwick/host/PluginRecord.h"
#include "../base/Refusal.h"
#include "Checks.h"

namespace testbed {

// Where a loaded module lies in memory, segment by segment.
struct ModuleMap {
    struct Segment {
        uintptr_t begin = 0;
        uintptr_t end = 0;  // one past the last byte
        bool executable = false;
    };
    std::vector<Segment> segments;

    // True when all `size` bytes from `address` lie in the module.
    bool Contains(uintptr_t address, size_t size = 1) const;
    // True when `address` lies in one of the module's executable segments.
    bool IsCode(uintptr_t address) const;
};

// The longest texts the host accepts in a record.
inline constexpr size_t kMaxRecordText = 256;
inline constexpr size_t kMaxSourcePath = 4096;

// Reads a NUL-terminated text only through bytes that lie inside the module.
std::optional<std::string> ReadModuleText(const ModuleMap& module, const char* text, size_t limit);

// Checks, in order: the record lies in the module ("exports"), the API version
// ("api-version"), the four texts ("texts"), the two entry points ("entry-points"). Each
// check passed lands in `checks`; the first failure is returned, named.
MaybeRefused CheckPluginRecord(const BakkesMod::Plugin::PluginRecord* record,
                               const ModuleMap& module, CheckList& checks);

}  // namespace testbed
