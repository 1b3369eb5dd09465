// Works a settings page the way a person would: pointer, buttons, keys and typed text only.
//
// The driver never calls the page's widgets. It writes Dear ImGui's polled input state
// (io.MousePos, io.MouseDown, io.KeysDown through io.KeyMap, io.KeyCtrl, typed characters)
// between frames and lets frames run; it reads back only what the context shows: where
// a widget is, which popups and tooltips are on screen, and the texts drawn.
//
// Frames are run through a callback supplied by whoever owns the frame loop (the script
// runner, a test): one call draws exactly one UI frame. The owner is free to do anything
// between two calls, in particular to run a game tick, so work a page hands to the game
// (GameWrapper::Execute) runs on the tick after the frame in which it was handed over,
// never inside the UI frame itself. Actions that run frames are frame tasks
// (Testbed/script/FrameTask.h), so a script cursor can stop after any of their frames.
//
// Index of this file
// [SECTION] Value types
// [SECTION] UiDriver: frames and raw input
// [SECTION] UiDriver: finding widgets
// [SECTION] UiDriver: reading the page
// [SECTION] UiDriver: acting on widgets
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PageText.h"
#include "SettingsHost.h"
#include "Testbed/base/Refusal.h"
#include "Testbed/script/FrameTask.h"
#include "UiHost.h"

struct ImGuiWindow;

namespace testbed::ui {

// [SECTION] Value types

// A rectangle on the screen, in pixels from the top-left corner.
struct ScreenRect {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    // The whole pixel nearest the middle: the pointer only ever stands on whole pixels.
    ImVec2 Center() const;
};

// A widget of the page found by its label: where it is and what it is, known before any
// pointer or key reaches it.
struct Widget {
    std::string label;
    RowKind kind = RowKind::Text;
    ScreenRect rect;     // a slider's frame, a button or checkbox, a colour's swatch
    unsigned int id = 0;  // its Dear ImGui id in the page's window
};

// What the driver needs to know of a slider to aim at a value: its range, and whether it
// steps in whole numbers (an integer slider's grab is as wide as one step).
struct SliderRange {
    double min = 0.0;
    double max = 1.0;
    bool integer = false;
};

// Every action that runs frames is a FrameTask: awaited from a script line's task, a cursor
// stepping frame by frame stops after each of its frames; a test that does not step runs it
// whole with RunToEnd(). Labels and texts are taken by value, as a task keeps them.
class UiDriver {
public:
    // runUiFrame runs exactly one UI frame (begin, draw the settings window, end).
    UiDriver(UiHost& ui, SettingsHost& settings, std::function<void()> runUiFrame);

    // [SECTION] UiDriver: frames and raw input

    // Runs `count` UI frames with the input as it stands. Every frame of every action below
    // is run here, and a stepping caller gets control back after each.
    FrameTask<> RunFrames(int count = 1);
    int FramesRun() const { return framesRun_; }

    // Each of these changes the input and then runs one frame.
    FrameTask<> MoveMouse(ImVec2 position);  // position is rounded to whole pixels
    FrameTask<> PressMouse();
    FrameTask<> ReleaseMouse();
    // Press and release over two frames, with Ctrl held during the press if asked.
    FrameTask<> PressKey(ImGuiKey key, bool ctrl = false);
    // Queues UTF-8 text as typed characters; they arrive in the next frame.
    FrameTask<> TypeText(std::string utf8);
    // Moves the pointer to a spot covered by no window, so nothing is hovered.
    FrameTask<> MoveMouseAway();

    // [SECTION] UiDriver: finding widgets

    // The frame of the page's widget with this label (its id is the label hashed in the
    // page window's id stack). Costs one frame; it gives the widget keyboard focus (as a
    // click would), and finding a widget of the page's window closes an open popup.
    FrameTask<std::optional<ScreenRect>> RectByLabel(std::string label);
    // The swatch of the page's colour editor with this label.
    FrameTask<std::optional<ScreenRect>> SwatchRectByLabel(std::string label);
    // Any widget by id in a given window.
    FrameTask<std::optional<ScreenRect>> RectById(ImGuiWindow* window, unsigned int id);

    // The page's widget with this label and its kind, in the one frame RectByLabel costs: that
    // frame also reads the page's texts, with the pointer off every window so that no tooltip
    // cuts the reading short. Refused when the page has no widget of that label.
    FrameTask<Checked<Widget>> WidgetByLabel(std::string label);
    // The swatch of the colour with this label (kind Color), in the one frame it costs.
    FrameTask<Checked<Widget>> SwatchByLabel(std::string label);

    // [SECTION] UiDriver: reading the page

    // The texts the page draws, one entry per visual line, top to bottom, as Dear ImGui's
    // text capture gives them: "[x] label" or "[ ] label" for a checkbox, "[ label ]" for a
    // button, "{ value } label" for a slider, dashes for a separator, bare text for texts
    // and colour editors. Moves the pointer away first, so that no tooltip cuts the
    // capture short. Costs two frames.
    FrameTask<std::vector<std::string>> PageLines();
    // The same lines, each classified by the widget that drew it, checked by finding that
    // widget by its label (one frame per line).
    FrameTask<std::vector<PageRow>> Rows();
    // The value a slider displays, e.g. "15.000"; empty when there is no such slider.
    FrameTask<std::optional<std::string>> SliderValue(std::string label);

    // Rests the pointer on a widget (or a colour editor's swatch) until a tooltip could
    // show, and returns the tooltip's text, or nothing when none is shown (or no widget
    // has that label). A swatch shows Dear ImGui's own colour tooltip unless its editor
    // was told not to: "#RRGGBBAA", then "R:r, G:g, B:b, A:a", then the 0-1 values.
    FrameTask<std::optional<std::string>> Hover(std::string label);
    FrameTask<std::optional<std::string>> Hover(Widget widget);
    // The text of the tooltip visible after the last frame: a window with the tooltip flag
    // that was active and not hidden. Read from the glyphs the window drew.
    std::optional<std::string> VisibleTooltip() const;
    // Whether a popup (such as a colour picker) is open and was shown in the last frame.
    bool PopupOpen() const;
    // Whether the open popup is the picker of the colour with this label.
    FrameTask<bool> PickerOpenFor(std::string label);
    // The text the topmost open popup showed in the last frame, read like a tooltip's;
    // nothing when no popup is shown.
    std::optional<std::string> PopupText() const;

    // [SECTION] UiDriver: acting on widgets

    // Each action comes in two forms: on a widget already located (its kind checked by the
    // caller), and by label, which locates the widget and is refused, touching nothing,
    // unless it is of the kind the action works. The by-label forms are what the page's
    // script commands do (ui/PageCommands.cpp), so a refusal is written in the user's words,
    // naming the command ("'Distance' is a slider; page click works buttons and
    // checkboxes"), and says what went wrong where the driver saw it (its `what` is the label).

    // Moves to the widget, presses and releases the left button. By label: a button or a
    // checkbox only.
    FrameTask<> Click(Widget widget);
    FrameTask<MaybeRefused> Click(std::string label);
    // Sets a slider by typing: Ctrl+click turns it into a text field, Ctrl+A selects all,
    // the text is typed in one frame, Enter ends. Refused when the field does not open, or
    // is still open after Enter.
    FrameTask<MaybeRefused> TypeIntoSlider(Widget slider, std::string text);
    FrameTask<MaybeRefused> TypeIntoSlider(std::string label, std::string text);
    // Grabs the slider's handle where the displayed value puts it, drags it to where
    // `target` lies and lets go. The pointer moves in whole pixels, so the value reached
    // is the nearest the slider offers there; it is returned as displayed. Refused for an
    // empty range, or when the slider shows no value after the drag.
    FrameTask<Checked<std::string>> DragSlider(Widget slider, double target, SliderRange range);
    FrameTask<Checked<std::string>> DragSlider(std::string label, double target, SliderRange range);
    // Clicks a colour editor's swatch and waits until its picker shows; refused when none shows.
    FrameTask<MaybeRefused> OpenColorPicker(Widget swatch);
    FrameTask<MaybeRefused> OpenColorPicker(std::string label);
    // Clicks a spot outside every window; refused when there is no such spot, or a popup is
    // still open afterwards.
    FrameTask<MaybeRefused> ClosePopupByClickingOutside();
    // Opens the colour editor's picker (unless it is the one open; another colour's picker
    // closes as this one's swatch is found), types "RRGGBB" or "RRGGBBAA" into the picker's
    // hexadecimal field, presses Enter and closes the picker by clicking outside. Refused at
    // the first step that fails.
    FrameTask<MaybeRefused> TypeColorHex(std::string label, std::string hex);

private:
    FrameTask<ImGuiWindow*> PageWindow();
    FrameTask<> ClickAt(ImVec2 position);
    std::optional<ImVec2> EmptySpot() const;

    UiHost& ui_;
    SettingsHost& settings_;
    std::function<void()> runUiFrame_;
    int framesRun_ = 0;
};

}  // namespace testbed::ui
