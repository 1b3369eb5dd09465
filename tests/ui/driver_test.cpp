// The UI driver and the settings window, worked against a page compiled into the test:
// only what the plug-in's own page cannot show (texts it never draws, a slider with no host
// behind it, what the page itself sees of the window and the context).
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DriverActions.h"
#include "FakePage.h"
#include "SettingsHost.h"
#include "UiDriver.h"
#include "UiHost.h"

namespace {

using testbed::ui::SettingsHost;
using testbed::ui::UiDriver;
using testbed::ui::UiHost;
using uitest::FakePage;

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = std::make_shared<FakePage>();
        settings.Attach(page);
        driver.RunFrames(2).RunToEnd();
    }

    // One UI frame; no game runs behind this page.
    void UiFrame() {
        ui.BeginFrame();
        settings.Draw();
        ui.EndFrame();
    }

    UiHost ui;
    SettingsHost settings{ui};
    std::shared_ptr<FakePage> page;
    UiDriver driver{ui, settings, [this] { UiFrame(); }};
};

// The widget passes a typed value on as it is; keeping it in range is the host's job, so
// only a page without a host shows the raw value arriving.
TEST_F(DriverTest, TypedValueReachesThePageUnclamped) {
    ASSERT_EQ(uitest::RefusalOf(driver.TypeIntoSlider("Distance", "100")), "");
    EXPECT_EQ(page->changes, (std::vector<FakePage::Change>{{"Distance", "100.000000"}}));
    EXPECT_EQ(page->distance, 100.0f);
}

// Texts the plug-in's page never draws: a second line, two blanks in a row, a percent sign,
// and a widget with no tooltip at all.
TEST_F(DriverTest, HoveringReadsTheTooltipTextLiterally) {
    struct Case {
        const char* label;
        std::optional<std::string> tooltip;
    };
    const Case cases[] = {
        {"Press me", "Presses 100% of the time."},
        {"Distance", "First line.\nSecond  line, two spaces."},
        {"Size", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(driver.Hover(c.label).RunToEnd(), c.tooltip);
    }
    driver.MoveMouseAway().RunToEnd();
    driver.RunFrames(1).RunToEnd();
    EXPECT_FALSE(driver.VisibleTooltip());
    EXPECT_TRUE(page->changes.empty());
}

// An action that fails says why, from the step where the driver saw it fail.
TEST_F(DriverTest, RefusedActionsSayWhatWentWrong) {
    using testbed::Checked;
    using testbed::FrameTask;
    using testbed::MaybeRefused;
    using testbed::ui::SliderRange;
    using testbed::ui::Widget;
    struct Case {
        const char* what;
        std::function<FrameTask<MaybeRefused>(UiDriver&)> act;
        const char* refusal;
    };
    const Case cases[] = {
        {"click a slider", [](UiDriver& d) { return d.Click("Distance"); },
         "Distance: 'Distance' is a slider; page click works buttons and checkboxes"},
        {"type into a button", [](UiDriver& d) { return d.TypeIntoSlider("Press me", "3"); },
         "Press me: 'Press me' is a button; page set works sliders"},
        {"type into a button already found",
         [](UiDriver& d) -> FrameTask<MaybeRefused> {
             const Checked<Widget> button = co_await d.WidgetByLabel("Press me");
             co_return co_await d.TypeIntoSlider(*button, "3");
         },
         "Press me: the slider 'Press me' did not open its text field on Ctrl+click"},
        {"drag in an empty range",
         [](UiDriver& d) -> FrameTask<MaybeRefused> {
             const Checked<std::string> shown = co_await d.DragSlider("Distance", 30.0, SliderRange{80.0, 10.0, false});
             if (shown) co_return std::nullopt;
             co_return shown.refusal();
         },
         "Distance: the slider 'Distance' cannot be aimed in an empty range (MIN must be below MAX)"},
        {"open the picker of a button",
         [](UiDriver& d) -> FrameTask<MaybeRefused> {
             const Checked<Widget> button = co_await d.WidgetByLabel("Press me");
             co_return co_await d.OpenColorPicker(*button);
         },
         "Press me: clicking the swatch of 'Press me' showed no picker"},
        {"pick a colour that is not there", [](UiDriver& d) { return d.TypeColorHex("Nothing", "FF0000FF"); },
         "Nothing: no colour labelled 'Nothing' on the page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(uitest::RefusalOf(c.act(driver)), c.refusal);
    }
    EXPECT_EQ(page->distance, 15.0f);
    EXPECT_EQ(page->tint[1], 128.0f / 255.0f);
}

TEST_F(DriverTest, SettingsWindowHandsOverTheContextOnceAndSitsWhereDocumented) {
    driver.RunFrames(5).RunToEnd();
    EXPECT_EQ(page->useContextCalls, 1);
    EXPECT_EQ(page->context, reinterpret_cast<uintptr_t>(ui.Context()));
    EXPECT_FALSE(page->renderedWithoutContext);
    EXPECT_EQ(page->renderCalls, driver.FramesRun());

    ImGuiWindow* window = settings.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(settings.Title(), "Fake page");
    EXPECT_EQ(std::string(window->Name), "Fake page###PluginSettings");
    EXPECT_EQ(window->Pos.x, SettingsHost::kWindowX);
    EXPECT_EQ(window->Pos.y, SettingsHost::kWindowY);
    EXPECT_EQ(window->Size.x, SettingsHost::kWindowWidth);
    EXPECT_EQ(window->Size.y, SettingsHost::kWindowHeight);

    // Headless frames still leave draw data for a renderer.
    ImDrawData* data = ui.DrawData();
    ASSERT_NE(data, nullptr);
    EXPECT_GT(data->TotalVtxCount, 0);
    EXPECT_EQ(data->DisplaySize.x, ui.Io().DisplaySize.x);
    EXPECT_EQ(ui.Io().IniFilename, nullptr);
    EXPECT_GT(ui.Io().DeltaTime, 0.0f);
    const UiHost::FontPixels font = ui.FontAtlas();
    EXPECT_NE(font.rgba, nullptr);
    EXPECT_GT(font.width * font.height, 0);
}

TEST_F(DriverTest, DetachClosesThePickerAndLetsGoOfThePage) {
    ASSERT_EQ(uitest::RefusalOf(driver.OpenColorPicker("Tint")), "");
    EXPECT_EQ(page.use_count(), 2);
    settings.Detach();
    EXPECT_EQ(page.use_count(), 1);
    EXPECT_FALSE(settings.Attached());
    EXPECT_EQ(ui.Context()->OpenPopupStack.Size, 0);

    const int rendered = page->renderCalls;
    driver.RunFrames(3).RunToEnd();
    EXPECT_EQ(page->renderCalls, rendered);
    EXPECT_FALSE(driver.PopupOpen());
    EXPECT_TRUE(page->changes.empty());
}

}  // namespace
