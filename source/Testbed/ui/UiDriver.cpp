// Works a settings page the way a person would: pointer, buttons, keys and typed text only.
//
// Index of this file
// [SECTION] Frames and raw input
// [SECTION] Finding widgets
// [SECTION] Reading the page
// [SECTION] Acting on widgets
#include "UiDriver.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "GlyphText.h"
#include "PageText.h"
#include "Testbed/base/Numbers.h"

namespace testbed::ui {

ImVec2 ScreenRect::Center() const {
    return ImVec2(std::floor((minX + maxX) * 0.5f), std::floor((minY + maxY) * 0.5f));
}


namespace {

// Dear ImGui's id of a label seen from a given id (what PushID/GetID compute).
ImGuiID IdOf(std::string_view label, ImGuiID seed) {
    return ImHashStr(label.data(), label.size(), seed);
}

// A colour editor pushes its label on the id stack; its swatch is "##ColorButton" and its
// picker the popup "picker".
ImGuiID SwatchId(std::string_view label, ImGuiID windowId) {
    return IdOf("##ColorButton", IdOf(label, windowId));
}
ImGuiID PickerId(std::string_view label, ImGuiID windowId) { return IdOf("picker", IdOf(label, windowId)); }

// The pixel column where a horizontal slider puts `value`: its grab's centre travels over
// `usable` pixels from `usableMin`.
float SliderX(double value, const SliderRange& range, float usableMin, float usable) {
    const double t = std::clamp((value - range.min) / (range.max - range.min), 0.0, 1.0);
    return std::floor(static_cast<float>(usableMin + t * usable) + 0.5f);
}

// Refused unless the widget is of one of `kinds`: "'Distance' is a slider; <action> works
// <works>", e.g. action "page click", works "buttons and checkboxes".
MaybeRefused RefuseUnlessKind(const Widget& widget, std::initializer_list<RowKind> kinds, std::string_view action,
                              std::string_view works) {
    for (RowKind kind : kinds)
        if (widget.kind == kind) return {};
    return Refuse(widget.label, "'" + widget.label + "' is a " + RowKindName(widget.kind) + "; " + std::string(action) +
                                    " works " + std::string(works));
}

}  // namespace

UiDriver::UiDriver(UiHost& ui, SettingsHost& settings, std::function<void()> runUiFrame)
    : ui_(ui), settings_(settings), runUiFrame_(std::move(runUiFrame)) {}

// [SECTION] Frames and raw input

FrameTask<> UiDriver::RunFrames(int count) {
    for (int i = 0; i < count; ++i) {
        runUiFrame_();
        ++framesRun_;
        co_await EndOfFrame{};
    }
}

FrameTask<> UiDriver::MoveMouse(ImVec2 position) {
    ui_.Io().MousePos = ImVec2(std::floor(position.x + 0.5f), std::floor(position.y + 0.5f));
    co_await RunFrames(1);
}

FrameTask<> UiDriver::PressMouse() {
    ui_.Io().MouseDown[0] = true;
    co_await RunFrames(1);
}

FrameTask<> UiDriver::ReleaseMouse() {
    ui_.Io().MouseDown[0] = false;
    co_await RunFrames(1);
}

FrameTask<> UiDriver::PressKey(ImGuiKey key, bool ctrl) {
    ImGuiIO& io = ui_.Io();
    io.KeyCtrl = ctrl;
    io.KeysDown[io.KeyMap[key]] = true;
    co_await RunFrames(1);
    io.KeysDown[io.KeyMap[key]] = false;
    io.KeyCtrl = false;
    co_await RunFrames(1);
}

FrameTask<> UiDriver::TypeText(std::string utf8) {
    ui_.Io().AddInputCharactersUTF8(utf8.c_str());
    co_await RunFrames(1);
}

std::optional<ImVec2> UiDriver::EmptySpot() const {
    ImGuiContext& g = *ui_.Context();
    const ImVec2 display = g.IO.DisplaySize;
    const ImVec2 candidates[] = {
        {display.x - 4.0f, display.y - 4.0f},
        {4.0f, display.y - 4.0f},
        {display.x - 4.0f, 4.0f},
        {4.0f, 4.0f},
    };
    for (const ImVec2& spot : candidates) {
        bool covered = false;
        for (ImGuiWindow* window : g.Windows) {
            if (window->Active && !window->Hidden && window->Rect().Contains(spot)) {
                covered = true;
                break;
            }
        }
        if (!covered) {
            return spot;
        }
    }
    return std::nullopt;
}

FrameTask<> UiDriver::MoveMouseAway() {
    if (std::optional<ImVec2> spot = EmptySpot()) {
        co_await MoveMouse(*spot);
    }
}

// [SECTION] Finding widgets
//
// Giving a widget keyboard focus (SetFocusID) makes Dear ImGui record, in the frame in
// which the widget is submitted, the widget's navigation rectangle in its window
// (NavRectRel, relative to the window's DC.CursorStartPos) and mark it alive. Both are
// read back after the frame. The navigation rectangle of a slider is its frame, without
// the label; of a button, checkbox or swatch, the widget itself.

FrameTask<ImGuiWindow*> UiDriver::PageWindow() {
    ImGuiWindow* window = settings_.Window();
    if (window == nullptr && settings_.Attached()) {
        co_await RunFrames(1);
        window = settings_.Window();
    }
    co_return window;
}

FrameTask<std::optional<ScreenRect>> UiDriver::RectById(ImGuiWindow* window, unsigned int id) {
    if (window == nullptr || id == 0) {
        co_return std::nullopt;
    }
    ImGui::SetCurrentContext(ui_.Context());
    ImGuiContext& g = *ui_.Context();
    // A window that just appeared asks to focus its first widget; that request is applied
    // as the next frame starts and would replace the focus set here, so let it pass first.
    if (g.NavInitRequest || g.NavInitResultId != 0) {
        co_await RunFrames(1);
    }
    if (g.NavWindow != window) {
        ImGui::FocusWindow(window);
    }
    ImGui::SetFocusID(id, window);
    co_await RunFrames(1);
    if (g.NavId != id || !g.NavIdIsAlive || g.NavWindow != window) {
        co_return std::nullopt;
    }
    const ImRect rect = ImGui::WindowRectRelToAbs(window, window->NavRectRel[ImGuiNavLayer_Main]);
    co_return ScreenRect{rect.Min.x, rect.Min.y, rect.Max.x, rect.Max.y};
}

FrameTask<std::optional<ScreenRect>> UiDriver::RectByLabel(std::string label) {
    ImGuiWindow* window = co_await PageWindow();
    if (window == nullptr) {
        co_return std::nullopt;
    }
    co_return co_await RectById(window, IdOf(label, window->ID));
}

FrameTask<std::optional<ScreenRect>> UiDriver::SwatchRectByLabel(std::string label) {
    ImGuiWindow* window = co_await PageWindow();
    if (window == nullptr) {
        co_return std::nullopt;
    }
    co_return co_await RectById(window, SwatchId(label, window->ID));
}

FrameTask<Checked<Widget>> UiDriver::WidgetByLabel(std::string label) {
    ImGuiWindow* window = co_await PageWindow();
    if (window == nullptr) {
        co_return Refuse(label, "no settings page is shown");
    }
    // The pointer leaves every window for this frame: a tooltip would end the text capture.
    if (std::optional<ImVec2> spot = EmptySpot()) {
        ui_.Io().MousePos = *spot;
    }
    ui_.SetClipboard("");
    settings_.CaptureTextInNextDraw();
    const ImGuiID id = IdOf(label, window->ID);
    const std::optional<ScreenRect> rect = co_await RectById(window, id);
    if (!rect) {
        co_return Refuse(label, "no widget labelled '" + label + "' on the page");
    }
    Widget widget{label, RowKind::Text, *rect, id};
    for (const std::string& line : SplitCapturedLines(ui_.Clipboard())) {
        const PageRow row = ReadCapturedLine(line);
        if (row.label == label && row.kind != RowKind::Text) {
            widget.kind = row.kind;
            break;
        }
    }
    co_return widget;
}

FrameTask<Checked<Widget>> UiDriver::SwatchByLabel(std::string label) {
    ImGuiWindow* window = co_await PageWindow();
    if (window == nullptr) {
        co_return Refuse(label, "no settings page is shown");
    }
    const ImGuiID id = SwatchId(label, window->ID);
    const std::optional<ScreenRect> rect = co_await RectById(window, id);
    if (!rect) {
        co_return Refuse(label, "no colour labelled '" + label + "' on the page");
    }
    co_return Widget{label, RowKind::Color, *rect, id};
}

// [SECTION] Reading the page

FrameTask<std::vector<std::string>> UiDriver::PageLines() {
    ImGuiWindow* window = co_await PageWindow();
    if (window == nullptr) {
        co_return std::vector<std::string>{};
    }
    co_await MoveMouseAway();
    ui_.SetClipboard("");
    settings_.CaptureTextInNextDraw();
    co_await RunFrames(1);
    co_return SplitCapturedLines(ui_.Clipboard());
}

FrameTask<std::vector<PageRow>> UiDriver::Rows() {
    std::vector<PageRow> rows;
    const std::vector<std::string> lines = co_await PageLines();
    for (const std::string& line : lines) {
        PageRow row = ReadCapturedLine(line);
        if (row.kind == RowKind::Checkbox || row.kind == RowKind::Button || row.kind == RowKind::Slider) {
            // The form says which widget; the widget must also be there by that label.
            const std::optional<ScreenRect> found = co_await RectByLabel(row.label);
            if (!found) {
                row = PageRow{RowKind::Text, line, ""};
            }
        } else if (row.kind == RowKind::Text || row.kind == RowKind::Color) {
            const std::optional<ScreenRect> swatch = co_await SwatchRectByLabel(line);
            if (swatch) {
                row.kind = RowKind::Color;
            }
        }
        rows.push_back(row);
    }
    co_return rows;
}

FrameTask<std::optional<std::string>> UiDriver::SliderValue(std::string label) {
    const std::vector<std::string> lines = co_await PageLines();
    for (const std::string& line : lines) {
        const PageRow row = ReadCapturedLine(line);
        if (row.kind == RowKind::Slider && row.label == label) {
            co_return row.value;
        }
    }
    co_return std::nullopt;
}

FrameTask<std::optional<std::string>> UiDriver::Hover(std::string label) {
    Checked<Widget> widget = co_await WidgetByLabel(label);
    if (!widget) {
        widget = co_await SwatchByLabel(label);
    }
    if (!widget) {
        co_return std::nullopt;
    }
    co_return co_await Hover(*widget);
}

FrameTask<std::optional<std::string>> UiDriver::Hover(Widget widget) {
    co_await MoveMouse(widget.rect.Center());
    // A tooltip is laid out, hidden, in its first frame and shown from the second on.
    co_await RunFrames(2);
    co_return VisibleTooltip();
}

std::optional<std::string> UiDriver::VisibleTooltip() const {
    ImGuiContext& g = *ui_.Context();
    for (ImGuiWindow* window : g.Windows) {
        if ((window->Flags & ImGuiWindowFlags_Tooltip) != 0 && window->Active &&
            !window->Hidden) {
            return ReadWindowText(*window, *g.IO.Fonts);
        }
    }
    return std::nullopt;
}

bool UiDriver::PopupOpen() const {
    ImGuiContext& g = *ui_.Context();
    if (g.OpenPopupStack.Size == 0) {
        return false;
    }
    ImGuiWindow* popup = g.OpenPopupStack.back().Window;
    return popup != nullptr && popup->Active && !popup->Hidden;
}

FrameTask<bool> UiDriver::PickerOpenFor(std::string label) {
    ImGuiWindow* window = co_await PageWindow();
    ImGuiContext& g = *ui_.Context();
    co_return window != nullptr && PopupOpen() && g.OpenPopupStack.back().PopupId == PickerId(label, window->ID);
}

std::optional<std::string> UiDriver::PopupText() const {
    if (!PopupOpen()) {
        return std::nullopt;
    }
    ImGuiContext& g = *ui_.Context();
    return ReadWindowText(*g.OpenPopupStack.back().Window, *g.IO.Fonts);
}

// [SECTION] Acting on widgets

FrameTask<> UiDriver::ClickAt(ImVec2 position) {
    co_await MoveMouse(position);
    co_await PressMouse();
    co_await ReleaseMouse();
}

FrameTask<> UiDriver::Click(Widget widget) { co_await ClickAt(widget.rect.Center()); }

FrameTask<MaybeRefused> UiDriver::Click(std::string label) {
    const Checked<Widget> widget = co_await WidgetByLabel(label);
    if (!widget) co_return widget.refusal();
    if (MaybeRefused wrong = RefuseUnlessKind(*widget, {RowKind::Button, RowKind::Checkbox}, "page click",
                                              "buttons and checkboxes"))
        co_return wrong;
    co_await Click(*widget);
    co_return {};
}

FrameTask<MaybeRefused> UiDriver::TypeIntoSlider(std::string label, std::string text) {
    const Checked<Widget> slider = co_await WidgetByLabel(label);
    if (!slider) co_return slider.refusal();
    if (MaybeRefused wrong = RefuseUnlessKind(*slider, {RowKind::Slider}, "page set", "sliders")) co_return wrong;
    co_return co_await TypeIntoSlider(*slider, std::move(text));
}

FrameTask<MaybeRefused> UiDriver::TypeIntoSlider(Widget slider, std::string text) {
    const ImGuiID id = slider.id;
    ImGuiContext& g = *ui_.Context();

    co_await MoveMouse(slider.rect.Center());
    ui_.Io().KeyCtrl = true;
    co_await PressMouse();
    co_await ReleaseMouse();
    ui_.Io().KeyCtrl = false;
    if (!(g.ActiveId == id && g.TempInputId == id)) {
        co_return Refuse(slider.label, "the slider '" + slider.label + "' did not open its text field on Ctrl+click");
    }
    co_await PressKey(ImGuiKey_A, /*ctrl=*/true);
    co_await TypeText(text);
    co_await PressKey(ImGuiKey_Enter);
    if (g.ActiveId == id) {
        co_return Refuse(slider.label, "the text field of the slider '" + slider.label + "' stayed open after Enter");
    }
    co_return {};
}

FrameTask<Checked<std::string>> UiDriver::DragSlider(std::string label, double target, SliderRange range) {
    const Checked<Widget> slider = co_await WidgetByLabel(label);
    if (!slider) co_return slider.refusal();
    if (MaybeRefused wrong = RefuseUnlessKind(*slider, {RowKind::Slider}, "page drag", "sliders")) co_return *wrong;
    co_return co_await DragSlider(*slider, target, range);
}

FrameTask<Checked<std::string>> UiDriver::DragSlider(Widget slider, double target, SliderRange range) {
    const std::string& label = slider.label;
    if (!(range.max > range.min)) {
        co_return Refuse(label, "the slider '" + label + "' cannot be aimed in an empty range (MIN must be below MAX)");
    }
    const ScreenRect& rect = slider.rect;
    // Where the slider puts a value, as Dear ImGui lays out a horizontal slider: the grab
    // travels inside the frame less 2 pixels each side, its centre from half a grab in.
    const ImGuiStyle& style = ui_.Context()->Style;
    const float grabPadding = 2.0f;
    const float sliderSize = (rect.maxX - rect.minX) - grabPadding * 2.0f;
    float grabSize = style.GrabMinSize;
    if (range.integer) {
        grabSize = std::max(static_cast<float>(sliderSize / (range.max - range.min + 1.0)),
                            style.GrabMinSize);
    }
    grabSize = std::min(grabSize, sliderSize);
    const float usable = sliderSize - grabSize;
    const float usableMin = rect.minX + grabPadding + grabSize * 0.5f;

    double current = target;
    if (std::optional<std::string> shown = co_await SliderValue(label)) {
        if (Checked<double> number = ParseDouble(*shown)) current = *number;
    }
    const float y = rect.Center().y;
    const float startX = SliderX(current, range, usableMin, usable);
    const float endX = SliderX(target, range, usableMin, usable);
    co_await MoveMouse(ImVec2(startX, y));
    co_await PressMouse();
    constexpr int kSteps = 4;
    for (int step = 1; step <= kSteps; ++step) {
        co_await MoveMouse(ImVec2(startX + (endX - startX) * static_cast<float>(step) / kSteps, y));
    }
    co_await ReleaseMouse();
    std::optional<std::string> shown = co_await SliderValue(label);
    if (!shown) {
        co_return Refuse(label, "the slider '" + label + "' is no longer on the page after the drag");
    }
    co_return *shown;
}

FrameTask<MaybeRefused> UiDriver::OpenColorPicker(std::string label) {
    const Checked<Widget> swatch = co_await SwatchByLabel(label);
    if (!swatch) co_return swatch.refusal();
    co_return co_await OpenColorPicker(*swatch);
}

FrameTask<MaybeRefused> UiDriver::OpenColorPicker(Widget swatch) {
    co_await ClickAt(swatch.rect.Center());
    // The picker is laid out, hidden, in the frame that opens it.
    co_await RunFrames(1);
    if (!PopupOpen()) {
        co_return Refuse(swatch.label, "clicking the swatch of '" + swatch.label + "' showed no picker");
    }
    co_return {};
}

FrameTask<MaybeRefused> UiDriver::ClosePopupByClickingOutside() {
    const std::optional<ImVec2> spot = EmptySpot();
    if (!spot) {
        co_return Refuse("popup", "every corner of the screen is under a window: there is nowhere outside to click");
    }
    co_await ClickAt(*spot);
    // The click leaves no window focused; popups above it close as the next frame starts.
    co_await RunFrames(1);
    if (ui_.Context()->OpenPopupStack.Size != 0) {
        co_return Refuse("popup", "a popup stayed open after a click outside every window");
    }
    co_return {};
}

FrameTask<MaybeRefused> UiDriver::TypeColorHex(std::string label, std::string hex) {
    const bool open = co_await PickerOpenFor(label);
    if (!open) {
        if (MaybeRefused refused = co_await OpenColorPicker(label)) co_return refused;
    }
    ImGuiContext& g = *ui_.Context();
    ImGuiWindow* picker = g.OpenPopupStack.back().Window;
    // Inside the picker popup: ColorPicker4("##picker") holds ColorEdit4("##hex"), whose
    // text field is "##Text".
    const ImGuiID fieldId = IdOf("##Text", IdOf("##hex", IdOf("##picker", picker->ID)));
    const std::optional<ScreenRect> field = co_await RectById(picker, fieldId);
    if (!field) {
        co_return Refuse(label, "the picker of '" + label + "' shows no hexadecimal field");
    }
    co_await ClickAt(field->Center());
    if (g.ActiveId != fieldId) {
        co_return Refuse(label, "the hexadecimal field of the picker of '" + label + "' took no click");
    }
    co_await PressKey(ImGuiKey_A, /*ctrl=*/true);
    co_await TypeText(hex);
    co_await PressKey(ImGuiKey_Enter);
    co_return co_await ClosePopupByClickingOutside();
}

}  // namespace testbed::ui
