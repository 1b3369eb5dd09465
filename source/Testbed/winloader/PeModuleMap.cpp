// Where a loaded Windows module lies in memory, read from its PE section headers.
#include "PeModuleMap.h"

#include <algorithm>

namespace testbed {

ModuleMap MapPeModule(HMODULE module) {
    ModuleMap map;
    if (module == nullptr) return map;
    const auto base = reinterpret_cast<uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return map;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return map;

    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        // VirtualSize is what is mapped; some linkers leave it 0 and give only the raw size.
        const DWORD size = section->Misc.VirtualSize ? section->Misc.VirtualSize
                                                     : section->SizeOfRawData;
        if (size == 0) continue;
        const uintptr_t begin = base + section->VirtualAddress;
        map.segments.push_back(
            {begin, begin + size, (section->Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0});
    }
    return map;
}

}  // namespace testbed
