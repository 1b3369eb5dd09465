// Where a loaded Windows module lies in memory, read from its PE section headers.
#pragma once

#include <windows.h>

#include "../loader/RecordCheck.h"

namespace testbed {

// One segment per section of the loaded image; sections the image marks executable are
// code. The headers are read from the mapped image itself, so only what the system loader
// mapped is described.
ModuleMap MapPeModule(HMODULE module);

}  // namespace testbed
