// What an ELF library's dynamic section and symbol table say, read from the file: the
// libraries it needs, the symbols it exports (and which of them are GNU unique), and the
// symbols it leaves for others to define. The checks that explain a refusal read these.
#pragma once

#include <string>
#include <vector>

#include "../base/Refusal.h"

namespace testbed {

struct ElfDynamicFacts {
    std::vector<std::string> needed;     // DT_NEEDED entries, in order
    std::vector<std::string> exported;   // defined, default or protected visibility; mangled
    std::vector<std::string> unique;     // of those, bound STB_GNU_UNIQUE
    bool found = false;                  // a dynamic symbol table was there to read
};

// Reads the file's section headers, its dynamic symbol table and its dynamic section. A
// library without section headers (stripped that far) gives empty facts. Refused only when
// the file cannot be read; call it after the file checks have passed.
Checked<ElfDynamicFacts> ReadElfDynamicFacts(const std::string& path);

// A C++ symbol name as source code writes it ("BakkesMod::Plugin::BakkesModPlugin::onLoad()"),
// or the name unchanged when it is not a mangled C++ name.
std::string Demangle(const std::string& symbol);

// True for the plug-in base's members (BakkesMod::Plugin::BakkesModPlugin), mangled.
bool IsPluginBaseSymbol(const std::string& symbol);

}  // namespace testbed
