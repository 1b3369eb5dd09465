// The settings side of a plug-in: a page the host shows among its plug-in settings.
#pragma once

#include <cstdint>
#include <string>

namespace BakkesMod::Plugin {

// The host finds this side by casting the plug-in's handle. Slot order:
// destructor, RenderSettings, SettingsTitle, UseUiContext.
class PluginSettingsWindow {
public:
    virtual ~PluginSettingsWindow() = default;
    // [UI thread] draws the page's widgets into the current window.
    virtual void RenderSettings() = 0;
    // The title under which the host lists the page.
    virtual std::string SettingsTitle() = 0;
    // [UI thread] the host's Dear ImGui context, as an opaque handle, before any
    // RenderSettings call.
    virtual void UseUiContext(uintptr_t context) = 0;
};

}  // namespace BakkesMod::Plugin
