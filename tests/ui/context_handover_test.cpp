// The page and the testbed each have their own copy of Dear ImGui: only the context handed
// over through UseUiContext joins them.
#include <gtest/gtest.h>

#include <memory>

#include "ContextProbe.h"
#include "SettingsHost.h"
#include "UiDriver.h"
#include "UiHost.h"

namespace {

using testbed::ui::SettingsHost;
using testbed::ui::UiDriver;
using testbed::ui::UiHost;

struct ProbeUi {
    UiHost ui;
    SettingsHost settings{ui};
    UiDriver driver{ui, settings, [this] {
                        ui.BeginFrame();
                        settings.Draw();
                        ui.EndFrame();
                    }};
};

TEST(ContextHandover, APageInAnotherLibraryWorksOnceItTakesTheHostsContext) {
    ProbeUi probe;
    ASSERT_NE(probe.ui.Context(), nullptr);
    std::shared_ptr<BakkesMod::Plugin::PluginSettingsWindow> page(ui_probe_create_page(true));
    // The library's copy of Dear ImGui has no context of its own: a separate copy.
    EXPECT_EQ(ui_probe_library_context(), nullptr);

    probe.settings.Attach(page);
    EXPECT_EQ(ui_probe_library_context(), probe.ui.Context());

    const std::vector<std::string> lines = probe.driver.PageLines();
    EXPECT_EQ(lines, (std::vector<std::string>{"Drawn by another copy of Dear ImGui", "[ Probe button ]"}));
    const int before = ui_probe_presses();
    ASSERT_TRUE(probe.driver.Click("Probe button"));
    EXPECT_EQ(ui_probe_presses(), before + 1);
    probe.settings.Detach();
}

TEST(ContextHandoverDeathTest, APageThatKeepsItsOwnContextCannotDraw) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ProbeUi probe;
            std::shared_ptr<BakkesMod::Plugin::PluginSettingsWindow> page(
                ui_probe_create_page(false));
            probe.settings.Attach(page);
            probe.driver.RunFrames(1);
        },
        "");
}

}  // namespace
