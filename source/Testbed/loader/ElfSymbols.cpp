// Reads an ELF library's dynamic section and symbol table from the file, and demangles names.
#include "ElfSymbols.h"

#include <cxxabi.h>
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace testbed {

namespace {

// One section's bytes, or nothing when it does not lie within the file.
bool ReadSection(std::ifstream& file, uint64_t fileSize, const Elf64_Shdr& section, std::string& bytes) {
    // Written as a subtraction because offset plus size could wrap around in 64 bits. For a file
    // of 1000 bytes, offset 900 and size 200, 200 is more than the 100 left, so the section is
    // refused. The first test keeps the subtraction from going below zero.
    if (section.sh_offset > fileSize || section.sh_size > fileSize - section.sh_offset) return false;
    bytes.resize(section.sh_size);
    file.seekg(std::streamoff(section.sh_offset));
    return bool(file.read(bytes.data(), std::streamsize(bytes.size())));
}

// The string at `offset` of a string table, or "" when the offset lies outside it.
std::string StringAt(const std::string& table, uint64_t offset) {
    if (offset >= table.size()) return "";
    // The length is bounded by the rest of the table, so a last string without its terminator
    // stops at the table's end: at offset 7 of a 10-byte table, at most 3 bytes are taken.
    return std::string(table.c_str() + offset, strnlen(table.c_str() + offset, table.size() - offset));
}

}  // namespace

Checked<ElfDynamicFacts> ReadElfDynamicFacts(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return Refuse("symbols", "cannot read '" + path + "'", RefusalKind::Check);
    // The file was opened at its end, so the position is its size; the header read below has to
    // seek back to 0 first.
    const uint64_t fileSize = uint64_t(file.tellg());
    Elf64_Ehdr header{};
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header))
        return Refuse("symbols", "cannot read the ELF header", RefusalKind::Check);

    ElfDynamicFacts facts;
    // No usable section table is not an error: the facts go back with found still false. The entry
    // size must match because the table is read straight into an array of Elf64_Shdr.
    if (header.e_shoff == 0 || header.e_shnum == 0 || header.e_shentsize != sizeof(Elf64_Shdr)) return facts;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    file.seekg(std::streamoff(header.e_shoff));
    if (!file.read(reinterpret_cast<char*>(sections.data()), std::streamsize(sections.size() * sizeof(Elf64_Shdr))))
        return Refuse("symbols", "cannot read the section headers", RefusalKind::Check);

    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM && section.sh_type != SHT_DYNAMIC) continue;
        // For both section types sh_link is the index of the string table that holds their names,
        // so it is checked before it is used as an index.
        if (section.sh_link >= sections.size()) continue;
        std::string bytes, strings;
        // A section that cannot be read is skipped, not refused; if it is the symbol table, found
        // stays false.
        if (!ReadSection(file, fileSize, section, bytes) || !ReadSection(file, fileSize, sections[section.sh_link], strings))
            continue;
        if (section.sh_type == SHT_DYNAMIC) {
            for (size_t at = 0; at + sizeof(Elf64_Dyn) <= bytes.size(); at += sizeof(Elf64_Dyn)) {
                Elf64_Dyn entry;
                // Copied out because an offset in a byte string carries no promise of the
                // alignment the structure needs.
                std::memcpy(&entry, bytes.data() + at, sizeof entry);
                // DT_NULL ends the list; entries after it are padding.
                if (entry.d_tag == DT_NULL) break;
                if (entry.d_tag == DT_NEEDED) facts.needed.push_back(StringAt(strings, entry.d_un.d_val));
            }
            continue;
        }
        facts.found = true;
        // Entry 0 of a symbol table is reserved and empty, so reading starts at the second. With
        // 24-byte entries, a 72-byte table gives those at 24 and 48, and an incomplete last entry
        // is ignored.
        for (size_t at = sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= bytes.size(); at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + at, sizeof symbol);
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            const unsigned type = ELF64_ST_TYPE(symbol.st_info);
            const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
            // An undefined entry is something the library imports, not something it exports. The
            // two filters after it drop local symbols and hidden or internal ones, which other
            // libraries cannot bind to.
            if (symbol.st_shndx == SHN_UNDEF || type == STT_SECTION || type == STT_FILE) continue;
            if (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) continue;
            if (visibility != STV_DEFAULT && visibility != STV_PROTECTED) continue;
            const std::string name = StringAt(strings, symbol.st_name);
            if (name.empty()) continue;
            facts.exported.push_back(name);
            // Added to both lists, so unique is a subset of exported.
            if (binding == STB_GNU_UNIQUE) facts.unique.push_back(name);
        }
    }
    return facts;
}

std::string Demangle(const std::string& symbol) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && text ? std::string(text.get()) : symbol;
}

bool IsPluginBaseSymbol(const std::string& symbol) {
    // Members (_ZN…), its vtable (_ZTV…) and type information (_ZTI…, _ZTS…).
    return symbol.find("N9BakkesMod6Plugin15BakkesModPlugin") != std::string::npos;
}

}  // namespace testbed
