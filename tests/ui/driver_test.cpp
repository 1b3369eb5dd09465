// The UI driver and the settings window, worked against a page compiled into the test:
// only what the plug-in's own page cannot show (texts it never draws, a slider with no host
// behind it, what the page itself sees of the window and the context).
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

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
        driver.RunFrames(2);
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
    ASSERT_TRUE(driver.TypeIntoSlider("Distance", "100"));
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
        EXPECT_EQ(driver.Hover(c.label), c.tooltip);
    }
    driver.MoveMouseAway();
    driver.RunFrames(1);
    EXPECT_FALSE(driver.VisibleTooltip());
    EXPECT_TRUE(page->changes.empty());
}

TEST_F(DriverTest, SettingsWindowHandsOverTheContextOnceAndSitsWhereDocumented) {
    driver.RunFrames(5);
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
    ASSERT_TRUE(driver.OpenColorPicker("Tint"));
    EXPECT_EQ(page.use_count(), 2);
    settings.Detach();
    EXPECT_EQ(page.use_count(), 1);
    EXPECT_FALSE(settings.Attached());
    EXPECT_EQ(ui.Context()->OpenPopupStack.Size, 0);

    const int rendered = page->renderCalls;
    driver.RunFrames(3);
    EXPECT_EQ(page->renderCalls, rendered);
    EXPECT_FALSE(driver.PopupOpen());
    EXPECT_TRUE(page->changes.empty());
}

}  // namespace
