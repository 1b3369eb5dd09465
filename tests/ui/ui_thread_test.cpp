// The settings page on a UI thread of its own: the page draws there, on the host's UI side;
// the work it hands to Execute runs on the thread that runs the game frames; a game-side call
// from the page is refused whichever thread draws it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

#include "FakePage.h"
#include "TestWorld.h"
#include "Testbed/host/HostRules.h"
#include "Testbed/script/DrawLog.h"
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
    std::string logs[2];  // the draw log on the frame thread, then with a UI thread
    for (const bool uiThread : {false, true}) {
        SCOPED_TRACE(uiThread ? "with a UI thread" : "on the frame thread");
        testbed::SessionOptions options;
        options.uiThread = uiThread;
        const std::unique_ptr<testbed::Session> world = testworld::NewSession(options);
        testbed::Session& session = *world;
        std::ostringstream logText;
        testbed::DrawLogWriter log(logText);
        session.SetLog(&log);
        session.host().journal().setCallLogging(true);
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
        session.Flush();
        session.SetLog(nullptr);
        logs[uiThread] = logText.str();
    }
    // What the page did on its thread (its host calls, the refused call) is in the frame's
    // record exactly where it is when the page draws on the frame thread.
    EXPECT_NE(logs[1].find("\"violation\":\"GameWrapper::GetLocalCar\",\"rule\":\"side\",\"side\":\"ui\""),
              std::string::npos)
        << logs[1];
    EXPECT_EQ(logs[1], logs[0]);
}

// Entries from a thread the host did not start join the record whole, in the order that
// thread made them, beside the frame thread's own.
TEST(UiThread, AnotherThreadsEntriesJoinTheRecordInTheirOrder) {
    testbed::Host host;
    testbed::Journal& journal = host.journal();
    constexpr int kEach = 200;
    std::thread other([&] {
        for (int i = 0; i < kEach; ++i) journal.AddConsole("other " + std::to_string(i));
    });
    for (int i = 0; i < kEach; ++i) {
        journal.AddConsole("frame " + std::to_string(i));
        journal.AddLine({float(i), 0}, {0, 0}, 1);
    }
    other.join();
    int nextFrame = 0, nextOther = 0, lines = 0;
    for (const testbed::JournalEntry& e : journal.entries()) {
        if (e.kind == testbed::JournalEntry::Kind::DrawLine) {
            EXPECT_EQ(e.from.X, float(lines++));
            continue;
        }
        ASSERT_EQ(e.kind, testbed::JournalEntry::Kind::Console);
        const std::string text(e.text);
        if (text.rfind("frame ", 0) == 0)
            EXPECT_EQ(text, "frame " + std::to_string(nextFrame++));
        else
            EXPECT_EQ(text, "other " + std::to_string(nextOther++));
    }
    EXPECT_EQ(nextFrame, kEach);
    EXPECT_EQ(nextOther, kEach);
    EXPECT_EQ(lines, kEach);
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
