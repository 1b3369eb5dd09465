// Checks a library file on disk before the system loader maps it: a damaged file can make
// the system loader fault instead of failing, and a path that is not a file can block it.
#pragma once

#include <string>

#include "../base/Refusal.h"
#include "Checks.h"

namespace testbed {

// In order: "file" (it exists and is a regular file: directories, devices, FIFOs and
// sockets are refused by name, before anything opens them), "format" (a 64-bit x86-64 ELF
// shared library) and "truncated" (headers, segments and sections lie within the file).
// Reads only the file header and the program and section header tables, never the whole
// file.
MaybeRefused CheckElfLibraryFile(const std::string& path, CheckList& checks);

}  // namespace testbed
