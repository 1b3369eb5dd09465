// Script commands that work a plug-in's settings page through real input: open it, click,
// type into and drag sliders, use the colour picker, read tooltips.
#pragma once

#include <functional>
#include <memory>

#include "../script/Script.h"
#include "SettingsHost.h"
#include "UiDriver.h"
#include "UiHost.h"

namespace testbed::ui {

// The settings page of a session: the UI context, the window that shows the page, and a
// driver whose every UI frame is followed by one game frame, as in the live game.
class SessionPage {
public:
    explicit SessionPage(Session& session);
    ~SessionPage();

    UiHost& ui() { return ui_; }
    SettingsHost& settings() { return settings_; }
    UiDriver& driver() { return driver_; }

    // The UI of the current frame, for pictures: null while no page is shown.
    ImDrawData* DrawData();
    // Called once before any UI frame (for a renderer's backend to set itself up).
    void SetBeforeFirstUiFrame(std::function<void()> callback) { beforeFirst_ = std::move(callback); }

private:
    void UiFrame();
    void UiFrameThenTick();

    Session& session_;
    UiHost ui_;  // as large as the game's screen, so the page sits where pictures show it
    SettingsHost settings_{ui_};
    UiDriver driver_;
    bool driving_ = false;
    std::function<void()> beforeFirst_;
};

// Adds `page ...` to the language; the commands act on `page`.
void AddPageCommands(ScriptLanguage& language, SessionPage& page);

}  // namespace testbed::ui
