// The page and the testbed each have their own copy of Dear ImGui: only the context handed
// over through UseUiContext joins them.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContextProbe.h"
#include "DriverActions.h"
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

    const std::vector<std::string> lines = probe.driver.PageLines().RunToEnd();
    EXPECT_EQ(lines, (std::vector<std::string>{"Drawn by another copy of Dear ImGui", "[ Probe button ]"}));
    const int before = ui_probe_presses();
    ASSERT_EQ(uitest::RefusalOf(probe.driver.Click("Probe button")), "");
    EXPECT_EQ(ui_probe_presses(), before + 1);
    probe.settings.Detach();
}

// Its copy of Dear ImGui has no context, so the first widget reads through a null context
// pointer: a segmentation fault, with nothing after the page's last word before that widget.
TEST(ContextHandoverDeathTest, APageThatKeepsItsOwnContextDiesAtItsFirstWidget) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child is this program started again; under AddressSanitizer or ThreadSanitizer it
    // would turn the fault into a report and exit 1 or 66, so it is told to let the signal through.
    const char* const sanitizers[] = {"ASAN_OPTIONS", "TSAN_OPTIONS"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : sanitizers) {
        const char* previous = std::getenv(name);
        saved.push_back(previous ? std::optional<std::string>(previous) : std::nullopt);
        setenv(name, (previous ? std::string(previous) + ":" : std::string()).append("handle_segv=0").c_str(), 1);
    }
    EXPECT_EXIT(
        {
            ProbeUi probe;
            std::shared_ptr<BakkesMod::Plugin::PluginSettingsWindow> page(
                ui_probe_create_page(false));
            probe.settings.Attach(page);
            probe.driver.RunFrames(1).RunToEnd();
        },
        ::testing::KilledBySignal(SIGSEGV),
        "probe page draws its first widget with no context\n$");
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i])
            setenv(sanitizers[i], saved[i]->c_str(), 1);
        else
            unsetenv(sanitizers[i]);
    }
}

}  // namespace
