// A plug-in library as the host's loader sees it, whatever the system: open a file, find a
// symbol, map its sections, close, and tell whether it is still mapped. The lifecycle is
// written once over this; ELF (dlopen) and PE (LoadLibrary) implement it.
#pragma once

#include <string>

#include "../base/Refusal.h"
#include "Checks.h"
#include "RecordCheck.h"

namespace testbed {

class Module {
public:
    virtual ~Module() = default;

    // Checks of this kind's own file format, before the system loader sees the file: each
    // one passed lands in `checks`; the first that fails is returned, named.
    virtual MaybeRefused CheckFile(const std::string& path, CheckList& checks) = 0;
    // Maps the library and whatever it imports; refused with the system loader's words.
    virtual MaybeRefused Open(const std::string& path) = 0;
    // A symbol the library exports, or nullptr.
    virtual const void* Symbol(const char* name) const = 0;
    // Where the open library lies in memory, segment by segment.
    virtual ModuleMap Sections() const = 0;
    // Lets go of the library.
    virtual MaybeRefused Close() = 0;
    // After Close: true when the system kept the library in memory all the same.
    virtual bool StillMapped() const = 0;
    // After StillMapped: what in the library keeps it there, and the fix; empty when unknown.
    virtual std::string WhyStillMapped() const { return {}; }
    // Where it was mapped, for reports ("at 0x7f...").
    virtual std::string Where() const = 0;
};

}  // namespace testbed
