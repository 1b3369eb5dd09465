// A plug-in library as an ELF shared object, opened with dlopen.
#pragma once

#include <string>

#include "Module.h"

namespace testbed {

class ElfModule final : public Module {
public:
    ElfModule() = default;
    ~ElfModule() override;
    ElfModule(const ElfModule&) = delete;
    ElfModule& operator=(const ElfModule&) = delete;

    // The file, format, truncated and symbols checks, then the probe in a helper process.
    MaybeRefused CheckFile(const std::string& path, CheckList& checks) override;
    MaybeRefused Open(const std::string& path) override;
    const void* Symbol(const char* name) const override;
    ModuleMap Sections() const override;
    MaybeRefused Close() override;
    bool StillMapped() const override;
    std::string WhyStillMapped() const override;
    std::string Where() const override;

private:
    void* library_ = nullptr;
    std::string absolute_;  // the path dlopen was given, to ask again after closing
};

}  // namespace testbed
