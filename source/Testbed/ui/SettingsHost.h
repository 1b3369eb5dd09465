// Shows a plug-in's settings page in a window of the testbed's own, as the host's plug-in
// settings would.
//
// The page lives in the plug-in library and draws with that library's copy of Dear ImGui.
// It reaches the testbed's context only through UseUiContext, which this host calls once,
// when the page is attached and before its first RenderSettings.
#pragma once

#include <imgui.h>

#include <memory>
#include <string>

#include "Orbwick/host/BakkesModPlugin.h"
#include "Orbwick/host/PluginSettingsWindow.h"
#include "UiHost.h"

struct ImGuiWindow;

namespace testbed::ui {

// The settings side of a loaded plug-in, or null when it has none. The host's loader holds
// the plug-in as a BakkesModPlugin; its settings side is a second base class of the same
// object, so it is reached with a cross-cast (dynamic_pointer_cast), which also shares the
// loader's ownership: the page cannot be destroyed while a settings host still shows it.
std::shared_ptr<BakkesMod::Plugin::PluginSettingsWindow> SettingsSideOf(
    const std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>& plugin);

class SettingsHost {
public:
    // The page's window is fixed in place and size, so pointer positions, pictures and
    // slider steps repeat exactly. With this width every slider is 294 pixels wide, its
    // grab travels 280 pixels, and a slider from 10 to 80 moves by whole units at whole
    // pixels. The height holds the whole page without scrolling.
    static constexpr float kWindowX = 32.0f;        // = 32   // left edge, pixels
    static constexpr float kWindowY = 32.0f;        // = 32   // top edge, pixels
    static constexpr float kWindowWidth = 453.0f;   // = 453  // pixels
    static constexpr float kWindowHeight = 560.0f;  // = 560  // pixels
    static constexpr const char* kWindowId = "###PluginSettings";
    static constexpr ImGuiWindowFlags kWindowFlags =
        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
        ImGuiWindowFlags_NoSavedSettings;

    explicit SettingsHost(UiHost& ui);
    ~SettingsHost();
    SettingsHost(const SettingsHost&) = delete;
    SettingsHost& operator=(const SettingsHost&) = delete;

    // [UI thread, between frames] Shows this page from the next Draw on, replacing any
    // other. Reads the page's title and hands it the UI context. `pluginId` is the host's
    // id of the plug-in the page belongs to: a host call the page makes from the wrong
    // side is recorded against it.
    void Attach(std::shared_ptr<BakkesMod::Plugin::PluginSettingsWindow> page, int pluginId = 0);
    // [UI thread, between frames] Stops showing the page and releases this host's
    // reference to it. Popups the page opened are closed and a widget it held active is
    // released, so nothing of the page is left in the context when its library goes.
    void Detach();
    bool Attached() const { return page_ != nullptr; }
    // The page shown, or null. A loader's unload observer compares it with the settings
    // side of the plug-in about to go, and detaches only its own page.
    const std::shared_ptr<BakkesMod::Plugin::PluginSettingsWindow>& Page() const { return page_; }
    // The page's title as shown in the window's title bar.
    const std::string& Title() const { return title_; }

    // [UI thread, inside a frame] Draws the window with the page in it; nothing while no
    // page is attached. The page runs on the host's UI side.
    void Draw();

    // The page's window in the context; null until it has been drawn once.
    ImGuiWindow* Window() const;

    // Asks Dear ImGui to capture, in the next Draw, every text drawn from the top of the
    // page on. The capture ends at the end of the first top-level window to close (the
    // page's, or a tooltip opened by the page) and lands in UiHost::Clipboard().
    void CaptureTextInNextDraw() { captureText_ = true; }

private:
    UiHost& ui_;
    std::shared_ptr<BakkesMod::Plugin::PluginSettingsWindow> page_;
    std::string title_;
    // The window's Dear ImGui name: the title, then a fixed id, so that the window (and so
    // every widget id on the page) does not depend on the title, which may even be empty.
    std::string windowName_;
    int pluginId_ = 0;
    bool captureText_ = false;
};

}  // namespace testbed::ui
