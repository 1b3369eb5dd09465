// A settings page built into a library of its own, with its own private copy of Dear ImGui,
// the way a plug-in library is built: it sees the testbed's UI only through UseUiContext.
#pragma once

#include "Orbwick/host/PluginSettingsWindow.h"

#define UI_PROBE_API extern "C" __attribute__((visibility("default")))

// A new page. One that honours the context makes it current in the library's copy of
// Dear ImGui; one that does not keeps drawing with whatever that copy has (nothing).
UI_PROBE_API BakkesMod::Plugin::PluginSettingsWindow* ui_probe_create_page(bool honoursContext);
// The current context of the library's own copy of Dear ImGui.
UI_PROBE_API void* ui_probe_library_context();
// How often the page's button was pressed.
UI_PROBE_API int ui_probe_presses();
