// Checks a library file on disk before the system loader maps it.
#include "ElfFileCheck.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "../base/InputFiles.h"

namespace testbed {

namespace {

std::string Bytes(uint64_t n) { return std::to_string(n) + " bytes"; }

// What a path names when it is not a regular file, in words; empty for a regular file.

bool ReadAt(int fd, void* into, size_t size, uint64_t offset) {
    auto* bytes = static_cast<unsigned char*>(into);
    while (size > 0) {
        const ssize_t got = pread(fd, bytes, size, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= size_t(got);
        offset += uint64_t(got);
    }
    return true;
}

// True when [offset, offset + length) lies within a file of `size` bytes. Written without
// the sum: a damaged header can give an offset and a length whose sum wraps round to a
// small number, which a plain `offset + length <= size` would let through.
bool Within(uint64_t offset, uint64_t length, uint64_t size) {
    return offset <= size && length <= size - offset;
}

// Where [offset, offset + length) ends, in words, also when the sum leaves the 64-bit range.
std::string EndOf(uint64_t offset, uint64_t length) {
    uint64_t end = 0;
    if (__builtin_add_overflow(offset, length, &end))
        return "past the 64-bit range (" + Bytes(length) + " from offset " + std::to_string(offset) + ")";
    return "at " + Bytes(end);
}

}  // namespace

MaybeRefused CheckElfLibraryFile(const std::string& path, CheckList& checks) {
    checks.Begin("file");
    // The input gate refuses a directory, FIFO, device or socket by name before opening it
    // (a FIFO would block); a library has no size limit: only its headers are read.
    const Checked<InputFile> file = OpenInputFile(path, kLibraryInput);
    if (!file) return checks.Fail("file", file.refusal().why);
    const uint64_t size = file->size();
    checks.Pass("file", "a regular file of " + Bytes(size));

    checks.Begin("format");
    Elf64_Ehdr header{};
    if (size < sizeof header || !ReadAt(file->fd(), &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return checks.Fail("format", "not an ELF file (" + Bytes(size) + ")");
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_machine != EM_X86_64)
        return checks.Fail("format", "not a 64-bit x86-64 library");
    if (header.e_type != ET_DYN) return checks.Fail("format", "not a shared library");
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0)
        return checks.Fail("format", "no usable program headers");
    checks.Pass("format", "64-bit x86-64 ELF shared library, " + std::to_string(header.e_phnum) +
                              " program headers");

    // At most 65535 program headers of 56 bytes: a bounded table, read in one go.
    checks.Begin("truncated");
    const uint64_t tableSize = uint64_t(header.e_phnum) * sizeof(Elf64_Phdr);
    if (!Within(header.e_phoff, tableSize, size))
        return checks.Fail("truncated", "program headers end " + EndOf(header.e_phoff, tableSize) +
                                            " but the file has " + Bytes(size));
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!ReadAt(file->fd(), segments.data(), tableSize, header.e_phoff))
        return checks.Fail("truncated", "cannot read the program headers: " + std::string(std::strerror(errno)));
    for (unsigned i = 0; i < segments.size(); ++i) {
        const Elf64_Phdr& segment = segments[i];
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
        if (!Within(segment.p_offset, segment.p_filesz, size))
            return checks.Fail("truncated", "segment " + std::to_string(i) + " ends " +
                                                EndOf(segment.p_offset, segment.p_filesz) +
                                                " but the file has " + Bytes(size));
    }
    // The section headers are optional (a stripped library may have none); when present they
    // are a bounded table too, at most 65535 entries of 64 bytes, and every section that
    // takes room in the file must lie within it. The dynamic linker ignores sections, but
    // the debugger, the symbol reader and the tools a developer points at a refused library
    // do not.
    if (header.e_shoff != 0 && header.e_shnum != 0) {
        if (header.e_shentsize != sizeof(Elf64_Shdr))
            return checks.Fail("truncated", "section headers of " + std::to_string(header.e_shentsize) +
                                                " bytes each; an ELF64 section header has " +
                                                std::to_string(sizeof(Elf64_Shdr)));
        const uint64_t sectionTableSize = uint64_t(header.e_shnum) * sizeof(Elf64_Shdr);
        if (!Within(header.e_shoff, sectionTableSize, size))
            return checks.Fail("truncated", "section headers end " + EndOf(header.e_shoff, sectionTableSize) +
                                                " but the file has " + Bytes(size));
        std::vector<Elf64_Shdr> sections(header.e_shnum);
        if (!ReadAt(file->fd(), sections.data(), sectionTableSize, header.e_shoff))
            return checks.Fail("truncated",
                               "cannot read the section headers: " + std::string(std::strerror(errno)));
        for (unsigned i = 0; i < sections.size(); ++i) {
            const Elf64_Shdr& section = sections[i];
            // Sections without bytes in the file (.bss, .tbss) may lie anywhere.
            if (section.sh_type == SHT_NOBITS || section.sh_type == SHT_NULL) continue;
            if (!Within(section.sh_offset, section.sh_size, size))
                return checks.Fail("truncated", "section " + std::to_string(i) + " ends " +
                                                    EndOf(section.sh_offset, section.sh_size) +
                                                    " but the file has " + Bytes(size));
        }
        // The section that holds the sections' names: none (SHN_UNDEF), one in the table, or,
        // for an index too large for the header's field (SHN_XINDEX), the one section 0's
        // sh_link names.
        uint64_t names = header.e_shstrndx;
        if (names == SHN_XINDEX) names = sections[0].sh_link;
        if (names != SHN_UNDEF && names >= sections.size())
            return checks.Fail("truncated", "the section names are said to be in section " + std::to_string(names) +
                                                " but the file has " + std::to_string(sections.size()) +
                                                " sections");
    }
    checks.Pass("truncated", "headers, segments and sections lie within the file");
    return std::nullopt;
}

}  // namespace testbed
