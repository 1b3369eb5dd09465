// What a library's symbols tell its author: the "symbols" check (warnings about what it
// exports and needs) and the explanations added to a refused open and a failed verify.
#pragma once

#include <string>

#include "../base/Refusal.h"
#include "Checks.h"

namespace testbed {

// The host library's file name, as a plug-in's DT_NEEDED entry names it.
inline constexpr const char* kHostLibraryName = "libTestbedHost.so";
// A plug-in exports its record, its two entry points and the plug-in base's members (about a
// dozen); beyond this many others, the export table is not under the author's control.
inline constexpr size_t kExtraExportsAllowed = 16;

// The "symbols" check: passes with what the library needs and exports, or warns when it does
// not name the host library as needed, exports many more symbols than a plug-in needs (Dear
// ImGui linked in and exported, say), or defines GNU unique symbols (which keep it in memory
// after unloading). Warnings only: fails only when the file cannot be read.
MaybeRefused CheckElfSymbols(const std::string& path, CheckList& checks);

// The system loader's refusal with its undefined symbol demangled and a hint: for the plug-in
// base's members, that BakkesModPlugin.cpp belongs in the library. Other refusals unchanged.
std::string ExplainLoaderRefusal(const std::string& reason);

// Why a library stayed mapped after dlclose, when its symbols say: the GNU unique symbols it
// defines, and the flag that stops them. Empty when nothing in the file explains it.
std::string ExplainStillMapped(const std::string& path);

}  // namespace testbed
