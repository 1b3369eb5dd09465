// The settings side every plug-in with a page shares: taking over the host's UI context.
#pragma once

#include <cstdint>

#include "../host/PluginSettingsWindow.h"

class SettingsWindowBase : public BakkesMod::Plugin::PluginSettingsWindow {
public:
    // Makes the host's Dear ImGui context current for this library's copy of Dear ImGui;
    // every later Dear ImGui call of the plug-in works on it.
    void UseUiContext(uintptr_t context) override;
};
