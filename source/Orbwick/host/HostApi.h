// Export/import markers for the two libraries that meet at the host boundary.
#pragma once

// HOST_API marks what the host's SDK library provides to plug-ins. The testbed's host library
// is compiled with hidden visibility, so on ELF this mark (with the library's export list) is
// what makes a class or function reachable from outside it.
// PLUGIN_API marks what a plug-in library hands back to the host's loader.
#if defined(_WIN32)
#  if defined(ORBWICK_HOST_BUILD)
#    define HOST_API __declspec(dllexport)
#  else
#    define HOST_API __declspec(dllimport)
#  endif
#  if defined(ORBWICK_PLUGIN_BUILD)
#    define PLUGIN_API __declspec(dllexport)
#  else
#    define PLUGIN_API
#  endif
#else
#  define HOST_API __attribute__((visibility("default")))
#  define PLUGIN_API __attribute__((visibility("default")))
#endif
