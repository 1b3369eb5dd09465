// The Orbwick plug-in object: its registrations, its frame pass and its settings page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/BakkesModPlugin.h"
#include "ui/SettingsWindowBase.h"

// All state lives at module scope (see PluginState.h), so this class adds no fields:
// the state survives deleteMe followed by getPlugin within one load of the library.
class Orbwick : public BakkesMod::Plugin::BakkesModPlugin, public SettingsWindowBase {
public:
    // [loader thread]
    void onLoad() override;
    void onUnload() override;

    // [UI thread] the settings page (ui/SettingsPage.cpp).
    void RenderSettings() override;
    std::string SettingsTitle() override;

    // [game thread] the per-frame drawable.
    void RenderOverlay(CanvasWrapper canvas);

    // [game thread] hook handlers.
    void OnBallHit(CarWrapper caller, void* params, std::string eventName);
    void OnRoundStart(std::string eventName);
    void OnGameDestroyed(std::string eventName);
};
