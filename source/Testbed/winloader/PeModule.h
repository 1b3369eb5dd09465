// A plug-in library as a Windows DLL, opened with LoadLibrary.
#pragma once

#include <windows.h>

#include <string>

#include "../loader/Module.h"

namespace testbed {

class PeModule final : public Module {
public:
    PeModule() = default;
    ~PeModule() override;
    PeModule(const PeModule&) = delete;
    PeModule& operator=(const PeModule&) = delete;

    // The system loader checks the PE form itself: no file checks of our own in front.
    MaybeRefused CheckFile(const std::string& path, CheckList& checks) override;
    MaybeRefused Open(const std::string& path) override;
    const void* Symbol(const char* name) const override;
    ModuleMap Sections() const override;
    MaybeRefused Close() override;
    bool StillMapped() const override;
    std::string Where() const override;

private:
    HMODULE module_ = nullptr;
    std::string path_;
};

// "error 126 (The specified module could not be found.)"
std::string SystemMessage(DWORD code);

}  // namespace testbed
