// Counts every heap allocation made through operator new in this process, including
// those made inside libraries loaded at run time: the program's own operator new takes
// the place of the C++ runtime's for every library.
#pragma once

#include <cstdint>

namespace bench {
uint64_t AllocationCount();
}
