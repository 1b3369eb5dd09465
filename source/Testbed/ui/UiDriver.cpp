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
#include <utility>

#include "GlyphText.h"
#include "PageText.h"
#include "Testbed/host/Numbers.h"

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

}  // namespace

UiDriver::UiDriver(UiHost& ui, SettingsHost& settings, std::function<void()> runUiFrame)
    : ui_(ui), settings_(settings), runUiFrame_(std::move(runUiFrame)) {}

// [SECTION] Frames and raw input

void UiDriver::RunFrames(int count) {
    for (int i = 0; i < count; ++i) {
        runUiFrame_();
        ++framesRun_;
    }
}

void UiDriver::MoveMouse(ImVec2 position) {
    ui_.Io().MousePos = ImVec2(std::floor(position.x + 0.5f), std::floor(position.y + 0.5f));
    RunFrames(1);
}

void UiDriver::PressMouse() {
    ui_.Io().MouseDown[0] = true;
    RunFrames(1);
}

void UiDriver::ReleaseMouse() {
    ui_.Io().MouseDown[0] = false;
    RunFrames(1);
}

void UiDriver::PressKey(ImGuiKey key, bool ctrl) {
    ImGuiIO& io = ui_.Io();
    io.KeyCtrl = ctrl;
    io.KeysDown[io.KeyMap[key]] = true;
    RunFrames(1);
    io.KeysDown[io.KeyMap[key]] = false;
    io.KeyCtrl = false;
    RunFrames(1);
}

void UiDriver::TypeText(std::string_view utf8) {
    ui_.Io().AddInputCharactersUTF8(std::string(utf8).c_str());
    RunFrames(1);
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

void UiDriver::MoveMouseAway() {
    if (std::optional<ImVec2> spot = EmptySpot()) {
        MoveMouse(*spot);
    }
}

// [SECTION] Finding widgets
//
// Giving a widget keyboard focus (SetFocusID) makes Dear ImGui record, in the frame in
// which the widget is submitted, the widget's navigation rectangle in its window
// (NavRectRel, relative to the window's DC.CursorStartPos) and mark it alive. Both are
// read back after the frame. The navigation rectangle of a slider is its frame, without
// the label; of a button, checkbox or swatch, the widget itself.

ImGuiWindow* UiDriver::PageWindow() {
    ImGuiWindow* window = settings_.Window();
    if (window == nullptr && settings_.Attached()) {
        RunFrames(1);
        window = settings_.Window();
    }
    return window;
}

std::optional<ScreenRect> UiDriver::FindWidgetById(ImGuiWindow* window, unsigned int id) {
    if (window == nullptr || id == 0) {
        return std::nullopt;
    }
    ImGui::SetCurrentContext(ui_.Context());
    ImGuiContext& g = *ui_.Context();
    // A window that just appeared asks to focus its first widget; that request is applied
    // as the next frame starts and would replace the focus set here, so let it pass first.
    if (g.NavInitRequest || g.NavInitResultId != 0) {
        RunFrames(1);
    }
    if (g.NavWindow != window) {
        ImGui::FocusWindow(window);
    }
    ImGui::SetFocusID(id, window);
    RunFrames(1);
    if (g.NavId != id || !g.NavIdIsAlive || g.NavWindow != window) {
        return std::nullopt;
    }
    const ImRect rect = ImGui::WindowRectRelToAbs(window, window->NavRectRel[ImGuiNavLayer_Main]);
    return ScreenRect{rect.Min.x, rect.Min.y, rect.Max.x, rect.Max.y};
}

std::optional<ScreenRect> UiDriver::FindWidget(std::string_view label) {
    ImGuiWindow* window = PageWindow();
    if (window == nullptr) {
        return std::nullopt;
    }
    return FindWidgetById(window, IdOf(label, window->ID));
}

std::optional<ScreenRect> UiDriver::FindColorSwatch(std::string_view label) {
    ImGuiWindow* window = PageWindow();
    if (window == nullptr) {
        return std::nullopt;
    }
    return FindWidgetById(window, SwatchId(label, window->ID));
}

Checked<Widget> UiDriver::Locate(std::string_view label) {
    const std::string name(label);
    ImGuiWindow* window = PageWindow();
    if (window == nullptr) {
        return Refuse(name, "no settings page is shown");
    }
    // The pointer leaves every window for this frame: a tooltip would end the text capture.
    if (std::optional<ImVec2> spot = EmptySpot()) {
        ui_.Io().MousePos = *spot;
    }
    ui_.SetClipboard("");
    settings_.CaptureTextInNextDraw();
    const ImGuiID id = IdOf(label, window->ID);
    const std::optional<ScreenRect> rect = FindWidgetById(window, id);
    if (!rect) {
        return Refuse(name, "no widget labelled '" + name + "' on the page");
    }
    Widget widget{name, RowKind::Text, *rect, id};
    for (const std::string& line : SplitCapturedLines(ui_.Clipboard())) {
        const PageRow row = ReadCapturedLine(line);
        if (row.label == label && row.kind != RowKind::Text) {
            widget.kind = row.kind;
            break;
        }
    }
    return widget;
}

Checked<Widget> UiDriver::LocateColor(std::string_view label) {
    const std::string name(label);
    ImGuiWindow* window = PageWindow();
    if (window == nullptr) {
        return Refuse(name, "no settings page is shown");
    }
    const ImGuiID id = SwatchId(label, window->ID);
    const std::optional<ScreenRect> rect = FindWidgetById(window, id);
    if (!rect) {
        return Refuse(name, "no colour labelled '" + name + "' on the page");
    }
    return Widget{name, RowKind::Color, *rect, id};
}

// [SECTION] Reading the page

std::vector<std::string> UiDriver::PageLines() {
    if (PageWindow() == nullptr) {
        return {};
    }
    MoveMouseAway();
    ui_.SetClipboard("");
    settings_.CaptureTextInNextDraw();
    RunFrames(1);
    return SplitCapturedLines(ui_.Clipboard());
}

std::vector<PageRow> UiDriver::Rows() {
    std::vector<PageRow> rows;
    for (const std::string& line : PageLines()) {
        PageRow row = ReadCapturedLine(line);
        switch (row.kind) {
            case RowKind::Separator:
                break;
            case RowKind::Checkbox:
            case RowKind::Button:
            case RowKind::Slider:
                // The form says which widget; the widget must also be there by that label.
                if (!FindWidget(row.label)) {
                    row = PageRow{RowKind::Text, line, ""};
                }
                break;
            case RowKind::Text:
            case RowKind::Color:
                if (FindColorSwatch(line)) {
                    row.kind = RowKind::Color;
                }
                break;
        }
        rows.push_back(row);
    }
    return rows;
}

std::optional<std::string> UiDriver::SliderValue(std::string_view label) {
    for (const std::string& line : PageLines()) {
        const PageRow row = ReadCapturedLine(line);
        if (row.kind == RowKind::Slider && row.label == label) {
            return row.value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> UiDriver::Hover(std::string_view label) {
    Checked<Widget> widget = Locate(label);
    if (!widget) {
        widget = LocateColor(label);
    }
    if (!widget) {
        return std::nullopt;
    }
    return Hover(*widget);
}

std::optional<std::string> UiDriver::Hover(const Widget& widget) {
    MoveMouse(widget.rect.Center());
    // A tooltip is laid out, hidden, in its first frame and shown from the second on.
    RunFrames(2);
    return VisibleTooltip();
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

bool UiDriver::PickerOpenFor(std::string_view label) {
    ImGuiWindow* window = PageWindow();
    ImGuiContext& g = *ui_.Context();
    return window != nullptr && PopupOpen() && g.OpenPopupStack.back().PopupId == PickerId(label, window->ID);
}

std::optional<std::string> UiDriver::PopupText() const {
    if (!PopupOpen()) {
        return std::nullopt;
    }
    ImGuiContext& g = *ui_.Context();
    return ReadWindowText(*g.OpenPopupStack.back().Window, *g.IO.Fonts);
}

// [SECTION] Acting on widgets

void UiDriver::ClickAt(ImVec2 position) {
    MoveMouse(position);
    PressMouse();
    ReleaseMouse();
}

void UiDriver::Click(const Widget& widget) { ClickAt(widget.rect.Center()); }

bool UiDriver::Click(std::string_view label) {
    const Checked<Widget> widget = Locate(label);
    if (!widget || (widget->kind != RowKind::Button && widget->kind != RowKind::Checkbox)) {
        return false;
    }
    Click(*widget);
    return true;
}

bool UiDriver::TypeIntoSlider(std::string_view label, std::string_view text) {
    const Checked<Widget> slider = Locate(label);
    return slider && slider->kind == RowKind::Slider && TypeIntoSlider(*slider, text);
}

bool UiDriver::TypeIntoSlider(const Widget& slider, std::string_view text) {
    const ImGuiID id = slider.id;
    ImGuiContext& g = *ui_.Context();

    MoveMouse(slider.rect.Center());
    ui_.Io().KeyCtrl = true;
    PressMouse();
    ReleaseMouse();
    ui_.Io().KeyCtrl = false;
    if (!(g.ActiveId == id && g.TempInputId == id)) {
        return false;
    }
    PressKey(ImGuiKey_A, /*ctrl=*/true);
    TypeText(text);
    PressKey(ImGuiKey_Enter);
    return g.ActiveId != id;
}

std::optional<std::string> UiDriver::DragSlider(std::string_view label, double target,
                                                SliderRange range) {
    const Checked<Widget> slider = Locate(label);
    if (!slider || slider->kind != RowKind::Slider) {
        return std::nullopt;
    }
    return DragSlider(*slider, target, range);
}

std::optional<std::string> UiDriver::DragSlider(const Widget& slider, double target, SliderRange range) {
    if (!(range.max > range.min)) {
        return std::nullopt;
    }
    const std::string_view label = slider.label;
    const ScreenRect* rect = &slider.rect;
    // Where the slider puts a value, as Dear ImGui lays out a horizontal slider: the grab
    // travels inside the frame less 2 pixels each side, its centre from half a grab in.
    const ImGuiStyle& style = ui_.Context()->Style;
    const float grabPadding = 2.0f;
    const float sliderSize = (rect->maxX - rect->minX) - grabPadding * 2.0f;
    float grabSize = style.GrabMinSize;
    if (range.integer) {
        grabSize = std::max(static_cast<float>(sliderSize / (range.max - range.min + 1.0)),
                            style.GrabMinSize);
    }
    grabSize = std::min(grabSize, sliderSize);
    const float usable = sliderSize - grabSize;
    const float usableMin = rect->minX + grabPadding + grabSize * 0.5f;
    auto xOf = [&](double value) {
        const double t = std::clamp((value - range.min) / (range.max - range.min), 0.0, 1.0);
        return std::floor(static_cast<float>(usableMin + t * usable) + 0.5f);
    };

    double current = target;
    if (std::optional<std::string> shown = SliderValue(label)) {
        if (Checked<double> number = ParseDouble(*shown)) current = *number;
    }
    const float y = rect->Center().y;
    const float startX = xOf(current);
    const float endX = xOf(target);
    MoveMouse(ImVec2(startX, y));
    PressMouse();
    constexpr int kSteps = 4;
    for (int step = 1; step <= kSteps; ++step) {
        MoveMouse(ImVec2(startX + (endX - startX) * static_cast<float>(step) / kSteps, y));
    }
    ReleaseMouse();
    return SliderValue(label);
}

bool UiDriver::OpenColorPicker(std::string_view label) {
    const Checked<Widget> swatch = LocateColor(label);
    return swatch && OpenColorPicker(*swatch);
}

bool UiDriver::OpenColorPicker(const Widget& swatch) {
    ClickAt(swatch.rect.Center());
    // The picker is laid out, hidden, in the frame that opens it.
    RunFrames(1);
    return PopupOpen();
}

bool UiDriver::ClosePopupByClickingOutside() {
    const std::optional<ImVec2> spot = EmptySpot();
    if (!spot) {
        return false;
    }
    ClickAt(*spot);
    // The click leaves no window focused; popups above it close as the next frame starts.
    RunFrames(1);
    return ui_.Context()->OpenPopupStack.Size == 0;
}

bool UiDriver::TypeColorHex(std::string_view label, std::string_view hex) {
    if (!PickerOpenFor(label) && !OpenColorPicker(label)) {
        return false;
    }
    ImGuiContext& g = *ui_.Context();
    ImGuiWindow* picker = g.OpenPopupStack.back().Window;
    // Inside the picker popup: ColorPicker4("##picker") holds ColorEdit4("##hex"), whose
    // text field is "##Text".
    const ImGuiID fieldId = IdOf("##Text", IdOf("##hex", IdOf("##picker", picker->ID)));
    const std::optional<ScreenRect> field = FindWidgetById(picker, fieldId);
    if (!field) {
        return false;
    }
    ClickAt(field->Center());
    if (g.ActiveId != fieldId) {
        return false;
    }
    PressKey(ImGuiKey_A, /*ctrl=*/true);
    TypeText(hex);
    PressKey(ImGuiKey_Enter);
    return ClosePopupByClickingOutside();
}

}  // namespace testbed::ui
