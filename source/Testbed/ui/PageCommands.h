// Script commands that work a plug-in's settings page through real input: open it, click,
// type into and drag sliders, use the colour picker, read tooltips.
#pragma once

#include <functional>
#include <memory>

#include "../script/Script.h"
#include "SettingsHost.h"
#include "UiDriver.h"
#include "UiHost.h"
#include "UiThread.h"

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

    // A live window draws the UI itself, once for every picture it shows (paused too, and
    // with the page closed); plain game frames then draw no UI frame here.
    void SetWindowOwnsUiFrames(bool owns) { windowOwnsUiFrames_ = owns; }
    // Drawn in every UI frame after the settings window, the frames of page commands
    // included (a live window's status panel and console).
    void SetExtraUi(std::function<void()> draw) { extraUi_ = std::move(draw); }
    // Runs one UI frame now: the settings window (when a page is attached), then the extra UI.
    void DrawUiFrame() { UiFrame(); }
    // Runs `work` on the UI side: on the UI thread when the session has one (waiting until it
    // is done), else here. Attaching and detaching a page go this way, as its frames do.
    void OnUiSide(const std::function<void()>& work);
    // True when the page's frames run on a UI thread of their own.
    bool HasUiThread() const { return uiThread_ != nullptr; }
    // True while a page command is under way (stopped after one of its frames too) and during
    // the game frame that follows any driver UI frame: the command's pointer and keys are in
    // the UI context then, and no one else may run a UI frame.
    bool Driving() const { return driving_; }
    // A page command's work, with Driving() true from its start to its end, however many steps
    // of a cursor it spans.
    LineTask Command(LineTask work);

private:
    void UiFrame();
    void UiFrameThenTick();

    Session& session_;
    UiHost ui_;  // as large as the game's screen, so the page sits where pictures show it
    SettingsHost settings_{ui_};
    UiDriver driver_;
    bool driving_ = false;
    bool windowOwnsUiFrames_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::function<void()> beforeFirst_;
    std::function<void()> extraUi_;
    std::unique_ptr<UiThread> uiThread_;  // with SessionOptions::uiThread
};

// Adds `page ...` to the language; the commands act on `page`.
void AddPageCommands(ScriptLanguage& language, SessionPage& page);

}  // namespace testbed::ui
