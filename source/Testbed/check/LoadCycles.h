// The "cycles" check: the same library loaded and unloaded again and again, each time with
// a frame of the fixed scene, each time leaving memory with no host handle held, and the
// heap in use flat across the cycles.
#pragma once

#include <cstddef>
#include <string>

#include "Validator.h"

namespace testbed {

// 10 cycles at level 2, 100 at the top level. The heap is measured after the first tenth of
// the cycles (what the host builds once, such as its variables, is in place by then) and
// after the last; it may grow by at most kHeapGrowthPerCycle a cycle on average between the
// two. A failure names the cycle and which load of the library in this process it was.
inline constexpr size_t kHeapGrowthPerCycle = 4 * 1024;

void CheckLoadCycles(const ModuleFactory& modules, const std::string& path, const ValidatorOptions& options,
                     CheckList& checks);

}  // namespace testbed
