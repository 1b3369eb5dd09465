// The UI driver and the settings window, worked against a page compiled into the test.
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

using testbed::ui::PageRow;
using testbed::ui::RowKind;
using testbed::ui::SettingsHost;
using testbed::ui::SliderRange;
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

    // One UI frame, then one game tick: what the testbed's frame loop does.
    void UiFrameThenTick() {
        ui.BeginFrame();
        settings.Draw();
        ui.EndFrame();
        ++ticks;
        for (auto& work : gameQueue) work();
        gameQueue.clear();
    }

    UiHost ui;
    SettingsHost settings{ui};
    std::shared_ptr<FakePage> page;
    int ticks = 0;
    std::vector<std::function<void()>> gameQueue;
    UiDriver driver{ui, settings, [this] { UiFrameThenTick(); }};
};

std::string Describe(const PageRow& row) {
    return std::string(testbed::ui::RowKindName(row.kind)) + " '" + row.label + "' " + row.value;
}

TEST_F(DriverTest, ListsRowsInOrderWithTheirKinds) {
    const std::vector<std::string> expected = {
        "text 'A page for the driver's tests.' ",
        "separator '' ",
        "button 'Press me' ",
        "separator '' ",
        "text 'Group' ",
        "checkbox 'Enabled' 1",
        "slider 'Distance' 15.000",
        "slider 'Size' 8.000",
        "slider 'Count' 5",
        "color 'Tint' ",
    };
    std::vector<std::string> actual;
    for (const PageRow& row : driver.Rows()) actual.push_back(Describe(row));
    EXPECT_EQ(actual, expected);
    // Reading the page changes nothing on it.
    EXPECT_TRUE(page->changes.empty());
}

TEST_F(DriverTest, UnknownLabelsAreNotFoundAndNothingIsClicked) {
    EXPECT_FALSE(driver.FindWidget("No such widget"));
    EXPECT_FALSE(driver.Click("No such widget"));
    EXPECT_FALSE(driver.FindColorSwatch("Distance"));
    EXPECT_FALSE(driver.Hover("No such widget"));
    EXPECT_TRUE(page->changes.empty());
    EXPECT_EQ(page->presses, 0);
}

TEST_F(DriverTest, ClickingWorksButtonsAndCheckboxesOnce) {
    ASSERT_TRUE(driver.Click("Press me"));
    EXPECT_EQ(page->presses, 1);
    ASSERT_TRUE(driver.Click("Enabled"));
    ASSERT_TRUE(driver.Click("Enabled"));
    EXPECT_EQ(page->changes, (std::vector<FakePage::Change>{{"Enabled", "0"}, {"Enabled", "1"}}));
    EXPECT_EQ(page->presses, 1);
}

TEST_F(DriverTest, TypingIntoASliderStoresTheTypedValueOnce) {
    struct Case {
        const char* label;
        const char* typed;
        const char* stored;  // as the page records it
    };
    const Case cases[] = {
        {"Distance", "30", "30.000000"},
        // The widget does not clamp typed values; keeping them in range is the host's job.
        {"Distance", "100", "100.000000"},
        {"Size", "2.5", "2.500000"},
        {"Count", "7", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " <- " + c.typed);
        page->changes.clear();
        ASSERT_TRUE(driver.TypeIntoSlider(c.label, c.typed));
        EXPECT_EQ(page->changes, (std::vector<FakePage::Change>{{c.label, c.stored}}));
    }
    EXPECT_EQ(page->distance, 100.0f);
    EXPECT_EQ(page->size, 2.5f);
    EXPECT_EQ(page->count, 7);
}

TEST_F(DriverTest, DraggingASliderReachesTheTarget) {
    struct Case {
        const char* label;
        double target;
        SliderRange range;
        const char* shown;
        const char* lastStored;
    };
    const Case cases[] = {
        {"Distance", 30.0, {10.0, 80.0, false}, "30.000", "30.000000"},
        {"Distance", 80.0, {10.0, 80.0, false}, "80.000", "80.000000"},
        {"Count", 7.0, {1.0, 10.0, true}, "7", "7"},
        {"Count", 1.0, {1.0, 10.0, true}, "1", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " -> " + std::to_string(c.target));
        page->changes.clear();
        const std::optional<std::string> shown = driver.DragSlider(c.label, c.target, c.range);
        ASSERT_TRUE(shown);
        EXPECT_EQ(*shown, c.shown);
        ASSERT_FALSE(page->changes.empty());
        EXPECT_EQ(page->changes.back(), (FakePage::Change{c.label, c.lastStored}));
    }
    EXPECT_EQ(page->distance, 80.0f);
    EXPECT_EQ(page->count, 1);
}

TEST_F(DriverTest, OpeningAndClosingTheColourPickerChangesNothing) {
    ASSERT_TRUE(driver.OpenColorPicker("Tint"));
    EXPECT_TRUE(driver.PopupOpen());
    driver.RunFrames(3);
    EXPECT_TRUE(driver.PopupOpen());
    // Without keyboard navigation Escape does not close a popup; a click outside does.
    driver.PressKey(ImGuiKey_Escape);
    EXPECT_TRUE(driver.PopupOpen());
    ASSERT_TRUE(driver.ClosePopupByClickingOutside());
    EXPECT_FALSE(driver.PopupOpen());
    EXPECT_TRUE(page->changes.empty());
    EXPECT_EQ(page->tint, (std::array<float, 4>{0.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
}

TEST_F(DriverTest, TypingHexIntoTheColourPickerStoresThatColour) {
    ASSERT_TRUE(driver.TypeColorHex("Tint", "336699CC"));
    EXPECT_FALSE(driver.PopupOpen());
    EXPECT_EQ(page->tint, (std::array<float, 4>{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f,
                                                0xCC / 255.0f}));
    ASSERT_FALSE(page->changes.empty());
    EXPECT_EQ(page->changes.back().label, "Tint");
}

TEST_F(DriverTest, HoveringShowsTheTooltipTextLiterally) {
    struct Case {
        const char* label;
        std::optional<std::string> tooltip;
    };
    const Case cases[] = {
        {"Press me", "Presses 100% of the time."},
        {"Enabled", "Turns it on/off."},
        {"Distance", "First line.\nSecond  line, two spaces."},
        {"Count", "How many, from 1 to 10."},
        {"Size", std::nullopt},
        // A swatch shows Dear ImGui's own colour tooltip: the page sets none.
        {"Tint", "#008000FF\nR:0, G:128, B:0, A:255\n(0.000, 0.502, 0.000, 1.000)"},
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

TEST_F(DriverTest, WorkHandedToTheGameRunsOnTheNextTickNotInsideTheUiFrame) {
    int ranAtTick = -1;
    bool ranInsideRender = false;
    page->onPress = [this, &ranAtTick, &ranInsideRender] {
        gameQueue.push_back([this, &ranAtTick, &ranInsideRender] {
            ranAtTick = ticks;
            ranInsideRender = page->inRender;
        });
    };
    ASSERT_TRUE(driver.Click("Press me"));
    // The button fires in the frame the mouse is released, the last frame of the click;
    // that frame's tick ran the queued work, after the UI frame had ended.
    EXPECT_EQ(ranAtTick, ticks);
    EXPECT_FALSE(ranInsideRender);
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
