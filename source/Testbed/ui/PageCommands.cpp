// Script commands that work a plug-in's settings page through real input.
#include "PageCommands.h"

#include "../base/Json.h"
#include "../script/CommandWords.h"

namespace testbed::ui {

namespace {

// Turns `page ...` script lines into coroutine tasks that work a settings page through the UI
// driver, and runs the frames those tasks need. Parsing checks a line's shape and numbers and
// yields an action; when the action runs, it makes the task and hands it to SessionPage::Command,
// which holds driving_ true until the task ends. Each driver frame draws the UI and then runs one
// game frame. The same flag keeps the session's frame observer from drawing a second UI frame in
// between.
Refusal PageRefusal(std::string why) { return Refuse({}, std::move(why)); }

// The result carries its own quotation marks, so the records below join it in without adding any.
std::string Quoted(const std::string& text) { return JsonString(text); }

// A refusal's reason alone: the runner adds the line.
Refusal RefuseWith(const Refusal& refusal) { return PageRefusal(refusal.why); }

// Asked when a command runs, not when it is parsed, since an earlier line of the same script may
// be the one that opens the page.
MaybeRefused NeedPage(SessionPage& page) {
    if (page.settings().Attached()) return {};
    return PageRefusal("no settings page is open: use 'page open' first");
}

// A page command's action: `start` makes the command's task when its line runs.
template <class F>
ScriptAction PageAction(SessionPage& page, F start) {
    // The page is held by reference and must outlive the action. `start` is called only when the
    // action runs, so parsing a script makes no task.
    return ScriptAction{[&page, start = std::move(start)](Session& s) { return page.Command(start(s)); }, 0};
}

// The commands' work, a task each. Each acts through the driver's action by label, which
// locates the widget and checks that it is of a kind the command works before any input
// reaches it.

LineTask Open(SessionPage& page, Session& s, std::string name) {
    // The tasks take their strings by value: a coroutine keeps its own copies across its waits,
    // while the page and the session are references that must stay valid until it ends.
    LoadedPlugin* plugin = nullptr;
    for (const auto& p : s.loader().plugins())
        if (name.empty() || p->name == name) plugin = p.get();
    if (!plugin) co_return PageRefusal(name.empty() ? "no plug-in is loaded" : "no plug-in named '" + name + "'");
    auto side = SettingsSideOf(plugin->plugin);
    if (!side) co_return PageRefusal("'" + plugin->name + "' has no settings page");
    // Capturing locals by reference is sound here because OnUiSide returns only once the work is
    // done.
    page.OnUiSide([&] { page.settings().Attach(side, plugin->pluginId); });
    co_await page.driver().RunFrames(1);  // a new window shows from its second frame
    s.Record("page", "{\"open\":" + Quoted(page.settings().Title()) + "}");
    co_return {};
}

LineTask Click(SessionPage& page, Session& s, std::string label) {
    if (MaybeRefused closed = NeedPage(page)) co_return closed;
    // The driver's refusal ends the task before the record is written, so a record stands for
    // input that went through.
    if (MaybeRefused refused = co_await page.driver().Click(label)) co_return RefuseWith(*refused);
    s.Record("page", "{\"clicked\":" + Quoted(label) + "}");
    co_return {};
}

LineTask Set(SessionPage& page, Session& s, std::string label, std::string value) {
    if (MaybeRefused closed = NeedPage(page)) co_return closed;
    // The value is typed as the script wrote it; parsing only made sure that it reads as a number.
    if (MaybeRefused refused = co_await page.driver().TypeIntoSlider(label, value)) co_return RefuseWith(*refused);
    s.Record("page", "{\"typed\":" + Quoted(value) + ",\"into\":" + Quoted(label) + "}");
    co_return {};
}

LineTask Drag(SessionPage& page, Session& s, std::string label, double target, SliderRange range) {
    if (MaybeRefused closed = NeedPage(page)) co_return closed;
    const Checked<std::string> shown = co_await page.driver().DragSlider(label, target, range);
    if (!shown) co_return RefuseWith(shown.refusal());
    // Records the text the slider shows after the drag, not the target asked for, as the two can
    // differ.
    s.Record("page", "{\"dragged\":" + Quoted(label) + ",\"shows\":" + Quoted(*shown) + "}");
    co_return {};
}

LineTask Picker(SessionPage& page, Session& s, std::string label) {
    if (MaybeRefused closed = NeedPage(page)) co_return closed;
    // `close` is a reserved word here, so it is not looked up as a label.
    if (label == "close") {
        // Checked first: a click outside with nothing open would still be a click.
        if (!page.driver().PopupOpen()) co_return PageRefusal("no colour picker is open");
        if (MaybeRefused open = co_await page.driver().ClosePopupByClickingOutside()) co_return RefuseWith(*open);
        s.Record("page", "{\"picker\":\"closed\"}");
        co_return {};
    }
    if (MaybeRefused shut = co_await page.driver().OpenColorPicker(label)) co_return RefuseWith(*shut);
    s.Record("page", "{\"picker\":" + Quoted(label) + "}");
    co_return {};
}

LineTask Pick(SessionPage& page, Session& s, std::string label, std::string hex) {
    if (MaybeRefused closed = NeedPage(page)) co_return closed;
    if (MaybeRefused failed = co_await page.driver().TypeColorHex(label, hex)) co_return RefuseWith(*failed);
    s.Record("page", "{\"picked\":" + Quoted(hex) + ",\"for\":" + Quoted(label) + "}");
    co_return {};
}

LineTask Hover(SessionPage& page, Session& s, std::string label) {
    if (MaybeRefused closed = NeedPage(page)) co_return closed;
    Checked<Widget> widget = co_await page.driver().WidgetByLabel(label);
    // A colour's label looks like plain text in the captured page, so a label that names no widget
    // is tried as a swatch before the command is refused.
    if (!widget) widget = co_await page.driver().SwatchByLabel(label);
    if (!widget) co_return PageRefusal("no widget labelled '" + label + "' on the page");
    const std::optional<std::string> tooltip = co_await page.driver().Hover(*widget);
    // A widget without a tooltip is a result, not a failure: the record then holds a JSON null.
    s.Record("tooltip", "{\"widget\":" + Quoted(label) + ",\"text\":" + (tooltip ? Quoted(*tooltip) : "null") + "}");
    // Moves the pointer off the widget, so that the next command does not start with it still
    // hovered.
    co_await page.driver().MoveMouseAway();
    co_return {};
}

LineTask Rows(SessionPage& page, Session& s) {
    if (MaybeRefused closed = NeedPage(page)) co_return closed;
    const std::vector<PageRow> rows = co_await page.driver().Rows();
    std::string json = "[";
    for (const PageRow& row : rows) {
        // The text starts as "[", so a size above 1 means a row is already in it and a comma is
        // due. A page without rows gives "[]".
        if (json.size() > 1) json += ",";
        json += "{\"kind\":" + Quoted(RowKindName(row.kind)) + ",\"label\":" + Quoted(row.label);
        // Rows without a value, such as texts and buttons, leave the key out instead of writing an
        // empty string.
        if (!row.value.empty()) json += ",\"value\":" + Quoted(row.value);
        json += "}";
    }
    s.Record("rows", json + "]");
    co_return {};
}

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
        // `alive` is the observer's own share of the flag, still readable after this object is
        // gone. It has to be tested before any member is touched.
        if (!*alive) return;
        // Another plug-in's unloading leaves the page open; only the owner of the shown page
        // causes a detach.
        if (settings_.Attached() && SettingsSideOf(leaving.plugin) == settings_.Page())
            OnUiSide([this] { settings_.Detach(); });
    });
    // While the page is open, a plain game frame also draws the UI once, so pictures show it.
    session_.AddFrameObserver([this, alive = alive_](Session&) {
        if (!*alive) return;
        // A driver frame has already drawn the UI when its game frame runs, and a window that owns
        // the UI frames draws its own. Drawing here as well would run a second UI frame in the
        // middle of a command's input.
        if (settings_.Attached() && !driving_ && !windowOwnsUiFrames_) UiFrame();
    });
}

// The flag is cleared first, which turns the observers left in the session into no-ops. The detach
// happens in the body because the UI thread, the settings host and the UI context are still there;
// members are destroyed only afterwards.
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
        // Moved out and cleared before the call, so it runs once even if the callback itself leads
        // to another UI frame. It runs on the calling thread, not on the UI side.
        auto callback = std::move(beforeFirst_);
        beforeFirst_ = nullptr;
        callback();
    }
    // The whole frame goes over as one piece of work, so its begin, drawing and end happen on the
    // same thread.
    OnUiSide([this] {
        ui_.BeginFrame();
        settings_.Draw();
        if (extraUi_) extraUi_();
        ui_.EndFrame();
    });
}

void SessionPage::UiFrameThenTick() {
    UiFrame();
    // Restores the earlier value instead of plain false. Inside a page command the flag was true
    // and stays true; for a driver frame outside one it goes false, true, false.
    const bool outside = std::exchange(driving_, true);
    session_.RunFrame(session_.frameStep());
    driving_ = outside;
}

LineTask SessionPage::Command(LineTask work) {
    // Put back however the command ends: done, refused, or dropped where a cursor stopped.
    struct Restore {
        // Initializers run left to right: the reference is bound, then exchange saves the old
        // value and sets the flag. The guard lives in the coroutine's frame, so destroying a
        // half-finished command restores the flag too.
        bool& flag;
        bool outside;
        ~Restore() { flag = outside; }
    } restore{driving_, std::exchange(driving_, true)};
    // Awaiting the work here, instead of handing its task back, keeps the guard alive until the
    // work has its result.
    co_return co_await std::move(work);
}

// Null without an attached page, even if UI frames are still being run for the extra UI.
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
    // The parser captures its own copy of this text, since `command` is moved into the language at
    // the end.
    const std::string usage = "usage: " + command.usage;
    command.parse = [&page, usage](const Words& w) -> Checked<ScriptAction> {
        // The first word is the command's own name. A bare `page` gives an empty verb, which
        // matches no branch and ends at the usage refusal.
        const std::string verb = w.size() >= 2 ? w[1] : "";
        const size_t n = w.size();
        if (verb == "open" && n <= 3) {
            const std::string name = n == 3 ? w[2] : "";
            return PageAction(page, [&page, name](Session& s) { return Open(page, s, name); });
        }
        if (verb == "close" && n == 2)
            return Act([&page](Session& s) -> MaybeRefused {
                page.OnUiSide([&] { page.settings().Detach(); });
                s.Record("page", "{\"closed\":true}");
                return {};
            });
        if (verb == "click" && n == 3) {
            const std::string label = w[2];
            return PageAction(page, [&page, label](Session& s) { return Click(page, s, label); });
        }
        if (verb == "set" && n == 4) {
            const std::string label = w[2], value = w[3];
            if (!ParseFloat(value)) {
                return PageRefusal("page set takes a number: '" + value + "' is not a number");
            }
            return PageAction(page, [&page, label, value](Session& s) { return Set(page, s, label, value); });
        }
        // `page drag Size 5 0 10` is six words. A seventh is accepted only if it is `int`, so n ==
        // 7 below is enough to mark the range as whole numbers.
        if (verb == "drag" && (n == 6 || (n == 7 && w[6] == "int"))) {
            auto value = ParseFloat(w[3]), min = ParseFloat(w[4]), max = ParseFloat(w[5]);
            // Written as a negated "less than" so that equal bounds are refused, and a NaN would
            // be too.
            if (!value || !min || !max || !(*min < *max)) {
                return PageRefusal("page drag takes a value and a range MIN < MAX");
            }
            const std::string label = w[2];
            const SliderRange range{*min, *max, n == 7};
            const double target = *value;
            return PageAction(page, [&page, label, target, range](Session& s) { return Drag(page, s, label, target, range); });
        }
        if (verb == "picker" && n == 3) {
            const std::string label = w[2];
            return PageAction(page, [&page, label](Session& s) { return Picker(page, s, label); });
        }
        if (verb == "pick" && n == 4) {
            const std::string label = w[2], hex = w[3];
            // Exactly eight hex digits: FF8000 without its alpha pair, or a leading '#', is
            // refused while parsing, before any input is sent.
            const bool wellFormed = hex.size() == 8 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
            if (!wellFormed) {
                return PageRefusal("page pick takes a colour as RRGGBBAA, e.g. FF8000FF");
            }
            return PageAction(page, [&page, label, hex](Session& s) { return Pick(page, s, label, hex); });
        }
        if (verb == "hover" && n == 3) {
            const std::string label = w[2];
            return PageAction(page, [&page, label](Session& s) { return Hover(page, s, label); });
        }
        if (verb == "rows" && n == 2) return PageAction(page, [&page](Session& s) { return Rows(page, s); });
        return PageRefusal(usage);
    };
    language.Add(std::move(command));
}

}  // namespace testbed::ui
