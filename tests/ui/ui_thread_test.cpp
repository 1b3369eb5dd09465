// The settings page on a UI thread of its own: the page draws there, on the host's UI side;
// the work it hands to Execute runs on the thread that runs the game frames; a game-side call
// from the page is refused whichever thread draws it.
#include <gtest/gtest.h>

#include <thread>

#include "FakePage.h"
#include "TestWorld.h"
#include "Testbed/host/HostRules.h"
#include "Testbed/ui/PageCommands.h"

namespace {

using testbed::ThreadSide;

// The fake page, also noting where it is drawn and where its Execute work runs, and asking
// the host for the local car (which the page may not do).
class ThreadProbePage : public uitest::FakePage {
public:
    explicit ThreadProbePage(testbed::PluginContext& plugin) : plugin_(plugin) {}
    void RenderSettings() override {
        FakePage::RenderSettings();
        pageThread = std::this_thread::get_id();
        pageSide = testbed::CurrentSide();
        localCar = plugin_.gameWrapper->GetLocalCar().memory_address;
        plugin_.gameWrapper->Execute([this](GameWrapper*) {
            workThread = std::this_thread::get_id();
            workSide = testbed::CurrentSide();
        });
    }
    std::thread::id pageThread, workThread;
    ThreadSide pageSide = ThreadSide::Game, workSide = ThreadSide::Ui;
    uintptr_t localCar = 1;

private:
    testbed::PluginContext& plugin_;
};

TEST(UiThread, ThePageDrawsOnTheUiSideAndItsExecuteWorkRunsOnTheFrameThread) {
    for (const bool uiThread : {false, true}) {
        SCOPED_TRACE(uiThread ? "with a UI thread" : "on the frame thread");
        testbed::SessionOptions options;
        options.uiThread = uiThread;
        const std::unique_ptr<testbed::Session> world = testworld::NewSession(options);
        testbed::Session& session = *world;
        testbed::ui::SessionPage page(session);
        EXPECT_EQ(page.HasUiThread(), uiThread);
        session.host().world().SetState(testbed::GameState::OfflineGame);
        session.host().world().PlaceCar(testbed::World::kLocalCarName, {0, 0, 17});
        testbed::PluginContext& plugin = session.host().AddPlugin("probe");
        auto probe = std::make_shared<ThreadProbePage>(plugin);
        page.OnUiSide([&] { page.settings().Attach(probe, plugin.id); });

        page.driver().RunFrames(1).RunToEnd();  // one UI frame, then one game frame
        const std::thread::id here = std::this_thread::get_id();
        ASSERT_GE(probe->renderCalls, 1);
        EXPECT_EQ(probe->pageThread != here, uiThread);
        EXPECT_EQ(probe->pageSide, ThreadSide::Ui);
        EXPECT_EQ(probe->workThread, here) << "Execute work runs where the game frames run";
        EXPECT_EQ(probe->workSide, ThreadSide::Game);
        EXPECT_EQ(probe->localCar, 0u) << "the page may not read the world: a null handle";
        const std::vector<testbed::Violation> violations = session.host().Violations();
        ASSERT_EQ(violations.size(), size_t(probe->renderCalls));
        EXPECT_EQ(violations[0].op, testbed::HostOp::GetLocalCar);
        EXPECT_EQ(violations[0].side, ThreadSide::Ui);
        EXPECT_EQ(violations[0].plugin, "probe");
        page.OnUiSide([&] { page.settings().Detach(); });
    }
}

// A frame thrown out of on the UI thread is thrown again where it was handed over.
TEST(UiThread, AFailureOnTheUiThreadReachesTheCaller) {
    testbed::ui::UiThread thread;
    std::thread::id ran;
    thread.Run([&] { ran = std::this_thread::get_id(); });
    EXPECT_NE(ran, std::this_thread::get_id());
    EXPECT_THROW(thread.Run([] { throw std::runtime_error("a UI frame failed"); }), std::runtime_error);
    thread.Run([&] { ran = std::thread::id(); });
    EXPECT_EQ(ran, std::thread::id()) << "the thread goes on after a failure";
}

}  // namespace
