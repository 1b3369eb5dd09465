// The plug-in's settings page, loaded through the testbed's loader and worked like a person:
// texts and order, what each widget stores through the host, tooltips, missing variables,
// the button's game-side work and unloading while the page is shown.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DriverActions.h"
#include "SettingsHost.h"
#include "TestWorld.h"
#include "UiDriver.h"
#include "UiHost.h"
#include "UiThread.h"

namespace {

using testbed::ui::PageRow;
using testbed::ui::RowKindName;
using testbed::ui::SettingsHost;
using testbed::ui::SliderRange;
using testbed::ui::UiDriver;
using testbed::ui::UiHost;

// Each test runs twice: with the page drawn on the test's own thread, and on a UI thread of
// its own (each UI frame handed over whole), as the live window and `--ui-thread` draw it.
class SettingsPageTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) uiThread = std::make_unique<testbed::ui::UiThread>();
        session = testworld::NewSession();
        // The page's code leaves with the library: let go of it before that.
        session->loader().AddUnloadObserver([this](testbed::LoadedPlugin& leaving) {
            if (testbed::ui::SettingsSideOf(leaving.plugin) == settings.Page()) settings.Detach();
        });
        session->AddFrameObserver([this](testbed::Session& s) { tickCalls.push_back(Calls(s)); });
        Run("plugin load Orbwick");
        testbed::LoadedPlugin* loaded = session->loader().Find("Orbwick");
        ASSERT_NE(loaded, nullptr);
        auto page = testbed::ui::SettingsSideOf(loaded->plugin);
        ASSERT_NE(page, nullptr);
        settings.Attach(page);
        session->host().journal().setCallLogging(true);
        driver.RunFrames(1).RunToEnd();
        uiCalls.clear();
        tickCalls.clear();
    }

    void TearDown() override { session.reset(); }

    void Run(const std::string& script) { testworld::RunScript(language, *session, script); }

    // The host calls that write or hand work over, as "operation name [value]".
    static std::vector<std::string> Calls(testbed::Session& s) {
        std::vector<std::string> calls;
        for (const testbed::JournalEntry& e : s.host().journal().entries()) {
            if (e.kind != testbed::JournalEntry::Kind::HostCall) continue;
            const std::string op = e.operation;
            if (op.rfind("setValue", 0) != 0 && op != "Execute" && op != "executeCommand") continue;
            std::string call = op;
            if (!e.name.empty()) call += " " + std::string(e.name);
            if (const std::string value = testbed::HostCallValue(e.value); !value.empty()) call += " " + value;
            calls.push_back(call);
        }
        return calls;
    }

    // One UI frame, then one game tick, as the testbed's frame loop runs them.
    void UiFrameThenTick() {
        const auto frame = [this] {
            ui.BeginFrame();
            settings.Draw();
            ui.EndFrame();
        };
        if (uiThread) {
            uiThread->Run(frame);
        } else {
            frame();
        }
        for (std::string& call : Calls(*session)) uiCalls.push_back(std::move(call));
        session->RunFrame(session->frameStep());
    }

    const testbed::Variable& Var(const char* name) {
        const testbed::Variable* v = session->host().variables().Find(name);
        EXPECT_NE(v, nullptr) << name;
        static const testbed::Variable none;
        return v != nullptr ? *v : none;
    }

    UiHost ui;
    SettingsHost settings{ui};
    testbed::ScriptLanguage language;
    std::unique_ptr<testbed::Session> session;
    std::vector<std::string> uiCalls;
    std::vector<std::vector<std::string>> tickCalls;
    UiDriver driver{ui, settings, [this] { UiFrameThenTick(); }};
    std::unique_ptr<testbed::ui::UiThread> uiThread;  // last: stopped before anything it draws goes
};

INSTANTIATE_TEST_SUITE_P(Threads, SettingsPageTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UiThread" : "FrameThread";
                         });

const char* const kDescription =
    "A plugin to see where to hit the ball to keep it in the air longer and to visualize "
    "your contact points on the ball.";

// The page as a person sees it right after the first load.
std::vector<std::string> DefaultRows() {
    return {
        std::string("text '") + kDescription + "'",
        "separator ''",
        "button 'Render ring indicator'",
        "separator ''",
        "text 'Ring settings'",
        "checkbox 'Enable ring' 1",
        "slider 'Distance' 15.000",
        "color 'Ring color'",
        "separator ''",
        "text 'Touch marker settings'",
        "checkbox 'Enable hit markers' 1",
        "slider 'Size' 8.000",
        "slider 'Duration' 1.000",
        "slider 'Max markers' 5",
        "color 'Correct hit color'",
        "color 'Incorrect hit color'",
        "color 'Flip reset hit color'",
    };
}

std::vector<std::string> Describe(const std::vector<PageRow>& rows) {
    std::vector<std::string> out;
    for (const PageRow& row : rows) {
        std::string line = std::string(RowKindName(row.kind)) + " '" + row.label + "'";
        if (!row.value.empty()) line += " " + row.value;
        out.push_back(line);
    }
    return out;
}

TEST_P(SettingsPageTest, ShowsEveryRowInOrderWithItsExactText) {
    EXPECT_EQ(settings.Title(), "Orbwick");
    EXPECT_EQ(Describe(driver.Rows().RunToEnd()), DefaultRows());
    EXPECT_TRUE(uiCalls.empty()) << "reading the page wrote " << uiCalls.front();
}

TEST_P(SettingsPageTest, TooltipsAreShownExactly) {
    struct Case {
        const char* label;
        std::optional<std::string> tooltip;
    };
    const Case cases[] = {
        {"Render ring indicator", "Renders the ring on the ball using the current settings."},
        {"Enable ring", "Toggle ring rendering on/off."},
        {"Distance", "Vertical distance from the bottom of the ball. Default: 15."},
        // The page gives colour rows no tooltip; Dear ImGui's own shows the stored colour
        // on its 0-1 scale, so (0, 128, 0, 255) reads as (0, 0.502, 0, 1).
        {"Ring color", "#999999FF\nR:153, G:153, B:153, A:255\n(0.600, 0.600, 0.600, 1.000)"},
        {"Enable hit markers", "Toggle drawing of touch markers on/off."},
        {"Size", "Marker size in pixels. Default: 8."},
        {"Duration", "Time (in seconds) each marker remains visible. Default: 2."},
        {"Max markers", "Maximum number of touch markers rendered at the same time."},
        {"Correct hit color", "#008000FF\nR:0, G:128, B:0, A:255\n(0.000, 0.502, 0.000, 1.000)"},
        {"Incorrect hit color", "#800000FF\nR:128, G:0, B:0, A:255\n(0.502, 0.000, 0.000, 1.000)"},
        {"Flip reset hit color", "#F8F833FF\nR:248, G:248, B:51, A:255\n(0.973, 0.973, 0.200, 1.000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(driver.Hover(c.label).RunToEnd(), c.tooltip);
    }
    EXPECT_TRUE(uiCalls.empty());
}

TEST_P(SettingsPageTest, EachWidgetStoresThroughTheHost) {
    struct Case {
        const char* what;
        std::function<testbed::FrameTask<testbed::MaybeRefused>(UiDriver&)> act;
        const char* write;    // the one write the UI frames made
        bool repeated;        // whether that write may come more than once
        const char* variable;
        float stored;         // what the host holds afterwards
    };
    const Case cases[] = {
        {"type 30 into Distance", [](UiDriver& d) { return d.TypeIntoSlider("Distance", "30"); },
         "setValue(float) ring_size 30", false, "ring_size", 30.0f},
        // The slider passes typed values on and the host keeps them inside the bounds.
        // While the field is open the slider re-applies its text each frame, so a value
        // the host clamped is written again until Enter closes the field.
        {"type 100 into Distance", [](UiDriver& d) { return d.TypeIntoSlider("Distance", "100"); },
         "setValue(float) ring_size 100", true, "ring_size", 80.0f},
        {"type 7 into Max markers", [](UiDriver& d) { return d.TypeIntoSlider("Max markers", "7"); },
         "setValue(int) max_touch_markers 7", false, "max_touch_markers", 7.0f},
        {"untick Enable hit markers", [](UiDriver& d) { return d.Click("Enable hit markers"); },
         "setValue(int) touch_marker_enabled 0", false, "touch_marker_enabled", 0.0f},
        {"tick Enable hit markers", [](UiDriver& d) { return d.Click("Enable hit markers"); },
         "setValue(int) touch_marker_enabled 1", false, "touch_marker_enabled", 1.0f},
        {"untick Enable ring", [](UiDriver& d) { return d.Click("Enable ring"); },
         "setValue(int) ring_enabled 0", false, "ring_enabled", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uiCalls.clear();
        ASSERT_EQ(uitest::RefusalOf(c.act(driver)), "");
        ASSERT_FALSE(uiCalls.empty());
        if (!c.repeated) {
            EXPECT_EQ(uiCalls.size(), 1u);
        }
        for (const std::string& call : uiCalls) {
            EXPECT_EQ(call, c.write);
        }
        EXPECT_EQ(Var(c.variable).number, c.stored);
    }
}

TEST_P(SettingsPageTest, DraggingASliderStoresTheValueItReaches) {
    struct Case {
        const char* label;
        double target;
        SliderRange range;  // as the page draws the slider
        const char* shown;
        const char* lastWrite;
        const char* variable;
        float stored;
    };
    const Case cases[] = {
        {"Distance", 30.0, {10.0, 80.0, false}, "30.000", "setValue(float) ring_size 30", "ring_size", 30.0f},
        {"Distance", 80.0, {10.0, 80.0, false}, "80.000", "setValue(float) ring_size 80", "ring_size", 80.0f},
        // An integer slider's grab is one step wide.
        {"Max markers", 7.0, {1.0, 10.0, true}, "7", "setValue(int) max_touch_markers 7", "max_touch_markers", 7.0f},
        {"Max markers", 1.0, {1.0, 10.0, true}, "1", "setValue(int) max_touch_markers 1", "max_touch_markers", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " -> " + std::to_string(c.target));
        uiCalls.clear();
        const testbed::Checked<std::string> shown = driver.DragSlider(c.label, c.target, c.range).RunToEnd();
        ASSERT_TRUE(shown) << shown.refusal().Message();
        EXPECT_EQ(*shown, c.shown);
        EXPECT_EQ(Var(c.variable).number, c.stored);
        ASSERT_FALSE(uiCalls.empty());
        EXPECT_EQ(uiCalls.back(), c.lastWrite);
        const std::string sameVariable = std::string(c.lastWrite).substr(0, std::string(c.lastWrite).rfind(' ') + 1);
        for (const std::string& call : uiCalls) {
            EXPECT_EQ(call.rfind(sameVariable, 0), 0u) << call;
        }
    }
}

TEST_P(SettingsPageTest, OpeningAndClosingAColourPickerWritesNothing) {
    ASSERT_EQ(uitest::RefusalOf(driver.OpenColorPicker("Correct hit color")), "");
    // The picker shows the stored (0, 128, 0, 255) as Dear ImGui's (0, 128/255, 0, 1).
    const std::optional<std::string> picker = driver.PopupText();
    ASSERT_TRUE(picker);
    // Its first line is the row's label, its last the hexadecimal field.
    EXPECT_EQ(picker->substr(0, picker->find('\n')), "Correct hit color") << *picker;
    EXPECT_EQ(picker->substr(picker->rfind('\n') + 1), "#008000FF") << *picker;
    ASSERT_EQ(uitest::RefusalOf(driver.ClosePopupByClickingOutside()), "");
    EXPECT_TRUE(uiCalls.empty()) << uiCalls.front();
    const LinearColor c = Var("touch_marker_correct_color").color;
    EXPECT_EQ(c.R, 0.0f);
    EXPECT_EQ(c.G, 128.0f);
    EXPECT_EQ(c.B, 0.0f);
    EXPECT_EQ(c.A, 255.0f);
}

TEST_P(SettingsPageTest, PickingAColourStoresItOnThe255Scale) {
    ASSERT_EQ(uitest::RefusalOf(driver.TypeColorHex("Ring color", "336699CC")), "");
    ASSERT_FALSE(uiCalls.empty());
    for (const std::string& call : uiCalls) {
        EXPECT_EQ(call.rfind("setValue(color) ring_color ", 0), 0u) << call;
    }
    const LinearColor c = Var("ring_color").color;
    EXPECT_EQ(c.R, (0x33 / 255.0f) * 255.0f);
    EXPECT_EQ(c.G, (0x66 / 255.0f) * 255.0f);
    EXPECT_EQ(c.B, (0x99 / 255.0f) * 255.0f);
    EXPECT_EQ(c.A, (0xCC / 255.0f) * 255.0f);
}

TEST_P(SettingsPageTest, TheButtonQueuesInitializeForTheNextGameTick) {
    ASSERT_EQ(uitest::RefusalOf(driver.Click("Render ring indicator")), "");
    // The UI frames only hand the work over ...
    EXPECT_EQ(uiCalls, (std::vector<std::string>{"Execute"}));
    // ... and the game tick right after the click runs it, once.
    ASSERT_FALSE(tickCalls.empty());
    EXPECT_EQ(tickCalls.back(), (std::vector<std::string>{"executeCommand Initialize"}));
    int runs = 0;
    for (const auto& tick : tickCalls) runs += static_cast<int>(tick.size());
    EXPECT_EQ(runs, 1);
}

TEST_P(SettingsPageTest, AVariableTheHostLacksHidesItsRowWhole) {
    struct Case {
        const char* variable;
        const char* row;  // as DefaultRows() describes it
    };
    const Case cases[] = {
        {"max_touch_markers", "slider 'Max markers' 5"},
        {"ring_color", "color 'Ring color'"},
        {"ring_enabled", "checkbox 'Enable ring' 1"},
        {"touch_marker_duration", "slider 'Duration' 1.000"},
        {"touch_marker_reset_color", "color 'Flip reset hit color'"},
    };
    std::vector<std::string> expected = DefaultRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        Run(std::string("variable remove ") + c.variable);
        std::erase(expected, std::string(c.row));
        EXPECT_EQ(Describe(driver.Rows().RunToEnd()), expected);
    }
    // A hidden row has no tooltip either: nothing with that label is left to hover.
    EXPECT_EQ(driver.Hover("Max markers").RunToEnd(), std::nullopt);
    EXPECT_EQ(driver.Hover("Enable ring").RunToEnd(), std::nullopt);
    EXPECT_TRUE(uiCalls.empty());
}

TEST_P(SettingsPageTest, UnloadingWhileThePickerIsOpenLeavesTheUiWorking) {
    ASSERT_EQ(uitest::RefusalOf(driver.OpenColorPicker("Ring color")), "");
    Run("plugin unload Orbwick");
    EXPECT_FALSE(settings.Attached());
    EXPECT_FALSE(driver.PopupOpen());
    driver.RunFrames(3).RunToEnd();
    ASSERT_NE(settings.Window(), nullptr);
    EXPECT_FALSE(settings.Window()->Active);
    EXPECT_TRUE(driver.PageLines().RunToEnd().empty());
}

}  // namespace
