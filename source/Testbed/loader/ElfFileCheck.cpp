// Checks a library file on disk before the system loader maps it.
#include "ElfFileCheck.h"

#include <elf.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace testbed {

namespace {
std::string Bytes(uint64_t n) { return std::to_string(n) + " bytes"; }
}  // namespace

std::optional<CheckFailure> CheckElfLibraryFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return CheckFailure{"file", std::strerror(errno)};
    const auto end = file.tellg();
    if (end < 0) return CheckFailure{"file", "cannot tell the file's size"};
    const uint64_t size = uint64_t(end);
    std::vector<unsigned char> bytes(size);
    file.seekg(0);
    if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        return CheckFailure{"file", "cannot read the file"};

    if (size < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return CheckFailure{"format", "not an ELF file (" + Bytes(size) + ")"};
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_machine != EM_X86_64)
        return CheckFailure{"format", "not a 64-bit x86-64 library"};
    if (header.e_type != ET_DYN) return CheckFailure{"format", "not a shared library"};
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0)
        return CheckFailure{"format", "no usable program headers"};

    const uint64_t programHeadersEnd = header.e_phoff + uint64_t(header.e_phnum) * sizeof(Elf64_Phdr);
    if (header.e_phoff > size || programHeadersEnd > size)
        return CheckFailure{"truncated", "program headers end at " + Bytes(programHeadersEnd) +
                                             " but the file has " + Bytes(size)};
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof(Elf64_Phdr), sizeof segment);
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
        const uint64_t segmentEnd = segment.p_offset + segment.p_filesz;
        if (segment.p_offset > size || segmentEnd > size)
            return CheckFailure{"truncated", "segment " + std::to_string(i) + " ends at " +
                                                 Bytes(segmentEnd) + " but the file has " + Bytes(size)};
    }
    if (header.e_shoff != 0) {
        const uint64_t sectionHeadersEnd = header.e_shoff + uint64_t(header.e_shnum) * header.e_shentsize;
        if (header.e_shoff > size || sectionHeadersEnd > size)
            return CheckFailure{"truncated", "section headers end at " + Bytes(sectionHeadersEnd) +
                                                 " but the file has " + Bytes(size)};
    }
    return std::nullopt;
}

}  // namespace testbed
