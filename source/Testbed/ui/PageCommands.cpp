// Script commands that work a plug-in's settings page through real input.
#include "PageCommands.h"

#include "../script/CommandWords.h"

namespace testbed::ui {

namespace {

Refusal PageRefusal(std::string why) { return Refuse({}, std::move(why)); }

std::string Quoted(const std::string& text) { return JsonString(text); }

// The widget a command works, located and of a kind it works, before any input reaches it.
Checked<Widget> WidgetOfKind(UiDriver& driver, const std::string& label, std::initializer_list<RowKind> kinds,
                             const char* command, const char* works) {
    Checked<Widget> widget = driver.Locate(label);
    if (!widget) return widget;
    for (RowKind kind : kinds)
        if (widget->kind == kind) return widget;
    return testbed::Refuse(label, "'" + label + "' is a " + RowKindName(widget->kind) + "; " + command + " works " + works);
}

// A refusal's reason alone: the runner adds the line.
Refusal RefuseWith(const Refusal& refusal) { return PageRefusal(refusal.why); }

}  // namespace

SessionPage::SessionPage(Session& session)
    : session_(session),
      ui_(UiHost::Options{ImVec2(float(session.host().camera().width), float(session.host().camera().height)),
                          1.0f / 60.0f}),
      driver_(ui_, settings_, [this] { UiFrameThenTick(); }),
      uiThread_(session.options().uiThread ? std::make_unique<UiThread>() : nullptr) {
    // The page's code leaves with its library: let go of it first. The session may outlive
    // this object (it unloads its plug-ins as it goes), so the observer checks it is still here.
    session_.loader().AddUnloadObserver([this, alive = alive_](LoadedPlugin& leaving) {
        if (!*alive) return;
        if (settings_.Attached() && SettingsSideOf(leaving.plugin) == settings_.Page())
            OnUiSide([this] { settings_.Detach(); });
    });
    // While the page is open, a plain game frame also draws the UI once, so pictures show it.
    session_.AddFrameObserver([this, alive = alive_](Session&) {
        if (!*alive) return;
        if (settings_.Attached() && !driving_ && !windowOwnsUiFrames_) UiFrame();
    });
}

SessionPage::~SessionPage() {
    *alive_ = false;
    if (settings_.Attached()) OnUiSide([this] { settings_.Detach(); });
}

void SessionPage::OnUiSide(const std::function<void()>& work) {
    if (uiThread_) {
        uiThread_->Run(work);
    } else {
        work();
    }
}

void SessionPage::UiFrame() {
    if (beforeFirst_) {  // a renderer's backend: set up where its picture is drawn
        auto callback = std::move(beforeFirst_);
        beforeFirst_ = nullptr;
        callback();
    }
    OnUiSide([this] {
        ui_.BeginFrame();
        settings_.Draw();
        if (extraUi_) extraUi_();
        ui_.EndFrame();
    });
}

void SessionPage::UiFrameThenTick() {
    UiFrame();
    driving_ = true;
    session_.RunFrame(session_.frameStep());
    driving_ = false;
}

ImDrawData* SessionPage::DrawData() { return settings_.Attached() ? ui_.DrawData() : nullptr; }

void AddPageCommands(ScriptLanguage& language, SessionPage& page) {
    ScriptCommand command;
    command.name = "page";
    command.usage =
        "page open [PLUGIN] | page close | page click LABEL | page set LABEL VALUE | "
        "page drag LABEL VALUE MIN MAX [int] | page picker LABEL | page picker close | "
        "page pick LABEL RRGGBBAA | page hover LABEL | page rows";
    command.help =
        "work the settings page like a person, with mouse and keys; every UI frame is followed by a game "
        "frame. Labels with blanks go in double quotes.";
    const std::string usage = "usage: " + command.usage;
    command.parse = [&page, usage](const Words& w) -> Checked<ScriptAction> {
        const std::string verb = w.size() >= 2 ? w[1] : "";
        const size_t n = w.size();
        if (verb == "open" && n <= 3) {
            const std::string name = n == 3 ? w[2] : "";
            return Act([&page, name](Session& s) -> MaybeRefused {
                LoadedPlugin* plugin = nullptr;
                for (const auto& p : s.loader().plugins())
                    if (name.empty() || p->name == name) plugin = p.get();
                if (!plugin) return PageRefusal(name.empty() ? "no plug-in is loaded" : "no plug-in named '" + name + "'");
                auto side = SettingsSideOf(plugin->plugin);
                if (!side) return PageRefusal("'" + plugin->name + "' has no settings page");
                page.OnUiSide([&] { page.settings().Attach(side, plugin->pluginId); });
                page.driver().RunFrames(1);  // a new window shows from its second frame
                s.Record("page", "{\"open\":" + Quoted(page.settings().Title()) + "}");
                return {};
            });
        }
        if (verb == "close" && n == 2)
            return Act([&page](Session& s) -> MaybeRefused {
                page.OnUiSide([&] { page.settings().Detach(); });
                s.Record("page", "{\"closed\":true}");
                return {};
            });
        auto needPage = [&page]() -> MaybeRefused {
            if (page.settings().Attached()) return {};
            return PageRefusal("no settings page is open: use 'page open' first");
        };
        if (verb == "click" && n == 3) {
            const std::string label = w[2];
            return Act([&page, label, needPage](Session& s) -> MaybeRefused {
                if (MaybeRefused closed = needPage()) return closed;
                auto widget = WidgetOfKind(page.driver(), label, {RowKind::Button, RowKind::Checkbox}, "page click",
                                           "buttons and checkboxes");
                if (!widget) return RefuseWith(widget.refusal());
                page.driver().Click(*widget);
                s.Record("page", "{\"clicked\":" + Quoted(label) + "}");
                return {};
            });
        }
        if (verb == "set" && n == 4) {
            const std::string label = w[2], value = w[3];
            if (!ParseFloat(value)) {
                return PageRefusal("page set takes a number: '" + value + "' is not a number");
            }
            return Act([&page, label, value, needPage](Session& s) -> MaybeRefused {
                if (MaybeRefused closed = needPage()) return closed;
                auto slider = WidgetOfKind(page.driver(), label, {RowKind::Slider}, "page set", "sliders");
                if (!slider) return RefuseWith(slider.refusal());
                if (!page.driver().TypeIntoSlider(*slider, value))
                    return PageRefusal("the slider '" + label + "' did not open its text field");
                s.Record("page", "{\"typed\":" + Quoted(value) + ",\"into\":" + Quoted(label) + "}");
                return {};
            });
        }
        if (verb == "drag" && (n == 6 || (n == 7 && w[6] == "int"))) {
            auto value = ParseFloat(w[3]), min = ParseFloat(w[4]), max = ParseFloat(w[5]);
            if (!value || !min || !max || !(*min < *max)) {
                return PageRefusal("page drag takes a value and a range MIN < MAX");
            }
            const std::string label = w[2];
            const SliderRange range{*min, *max, n == 7};
            const double target = *value;
            return Act([&page, label, range, target, needPage](Session& s) -> MaybeRefused {
                if (MaybeRefused closed = needPage()) return closed;
                auto slider = WidgetOfKind(page.driver(), label, {RowKind::Slider}, "page drag", "sliders");
                if (!slider) return RefuseWith(slider.refusal());
                auto shown = page.driver().DragSlider(*slider, target, range);
                if (!shown) return PageRefusal("the slider '" + label + "' could not be dragged");
                s.Record("page", "{\"dragged\":" + Quoted(label) + ",\"shows\":" + Quoted(*shown) + "}");
                return {};
            });
        }
        if (verb == "picker" && n == 3) {
            const std::string label = w[2];
            return Act([&page, label, needPage](Session& s) -> MaybeRefused {
                if (MaybeRefused closed = needPage()) return closed;
                if (label == "close") {
                    // Checked first: a click outside with nothing open would still be a click.
                    if (!page.driver().PopupOpen()) return PageRefusal("no colour picker is open");
                    if (!page.driver().ClosePopupByClickingOutside()) return PageRefusal("the colour picker did not close");
                    s.Record("page", "{\"picker\":\"closed\"}");
                    return {};
                }
                auto swatch = page.driver().LocateColor(label);
                if (!swatch) return RefuseWith(swatch.refusal());
                if (!page.driver().OpenColorPicker(*swatch)) return PageRefusal("the picker of '" + label + "' did not open");
                s.Record("page", "{\"picker\":" + Quoted(label) + "}");
                return {};
            });
        }
        if (verb == "pick" && n == 4) {
            const std::string label = w[2], hex = w[3];
            const bool wellFormed = hex.size() == 8 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
            if (!wellFormed) {
                return PageRefusal("page pick takes a colour as RRGGBBAA, e.g. FF8000FF");
            }
            return Act([&page, label, hex, needPage](Session& s) -> MaybeRefused {
                if (MaybeRefused closed = needPage()) return closed;
                // The open picker is used only when it is this colour's; otherwise finding this
                // colour's swatch closes the other one.
                if (!page.driver().PickerOpenFor(label)) {
                    auto swatch = page.driver().LocateColor(label);
                    if (!swatch) return RefuseWith(swatch.refusal());
                    if (!page.driver().OpenColorPicker(*swatch)) return PageRefusal("the picker of '" + label + "' did not open");
                }
                if (!page.driver().TypeColorHex(label, hex)) return PageRefusal("the picker of '" + label + "' took no colour");
                s.Record("page", "{\"picked\":" + Quoted(hex) + ",\"for\":" + Quoted(label) + "}");
                return {};
            });
        }
        if (verb == "hover" && n == 3) {
            const std::string label = w[2];
            return Act([&page, label, needPage](Session& s) -> MaybeRefused {
                if (MaybeRefused closed = needPage()) return closed;
                auto widget = page.driver().Locate(label);
                if (!widget) widget = page.driver().LocateColor(label);
                if (!widget) return PageRefusal("no widget labelled '" + label + "' on the page");
                auto tooltip = page.driver().Hover(*widget);
                s.Record("tooltip", "{\"widget\":" + Quoted(label) + ",\"text\":" + (tooltip ? Quoted(*tooltip) : "null") + "}");
                page.driver().MoveMouseAway();
                return {};
            });
        }
        if (verb == "rows" && n == 2)
            return Act([&page, needPage](Session& s) -> MaybeRefused {
                if (MaybeRefused closed = needPage()) return closed;
                std::string json = "[";
                for (const PageRow& row : page.driver().Rows()) {
                    if (json.size() > 1) json += ",";
                    json += "{\"kind\":" + Quoted(RowKindName(row.kind)) + ",\"label\":" + Quoted(row.label);
                    if (!row.value.empty()) json += ",\"value\":" + Quoted(row.value);
                    json += "}";
                }
                s.Record("rows", json + "]");
                return {};
            });
        return PageRefusal(usage);
    };
    language.Add(std::move(command));
}

}  // namespace testbed::ui
