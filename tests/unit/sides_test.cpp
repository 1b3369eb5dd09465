// The host's two sides: each operation refused from the side it does not belong to, with
// the refusal recorded; the calling thread's side; a canvas valid only in its drawable call.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "Orbwick/host/ActorWrappers.h"
#include "Orbwick/host/Clock.h"
#include "Testbed/host/Host.h"

namespace {

using testbed::Host;
using testbed::HostOp;
using testbed::ThreadSide;
using testbed::SideScope;
using testbed::Violation;

// A host with one plug-in, a game under way with the ball and the local car, a variable.
struct GameWithPlugin {
    // The tests build this before any SideScope, so the setup runs on the game side and leaves no
    // violation behind. The calls below rely on what it makes: a ball, a local car and a variable
    // "size" holding "15".
    GameWithPlugin() {
        host.world().SetState(testbed::GameState::OfflineGame);
        host.world().PlaceBall({1, 2, 3});
        host.world().PlaceCar(testbed::World::kLocalCarName, {4, 5, 6});
        plugin.cvarManager->registerCvar("size", "15");
    }
    // Declared before plugin, because members are initialised in declaration order and plugin is a
    // reference returned by a call on host.
    Host host;
    testbed::PluginContext& plugin = host.AddPlugin("probe");
};

// One operation made through the plug-in's handles; true when it had its effect (a live
// handle, a true answer, a change made).
struct Call {
    // The operation expected in the recorded violation when make is refused.
    HostOp op;
    std::function<bool(GameWithPlugin&)> make;
};

// Each entry must give false when the host refuses it, since the UI-side test reads that answer as
// the proof of refusal. Where a call returns nothing, the entry looks at the host's own state
// afterwards instead of going through the plug-in's handles.
std::vector<Call> Calls() {
    return {
        {HostOp::IsInGame, [](GameWithPlugin& w) { return w.plugin.gameWrapper->IsInGame(); }},
        {HostOp::GetLocalCar, [](GameWithPlugin& w) { return w.plugin.gameWrapper->GetLocalCar().memory_address != 0; }},
        {HostOp::GetGameEventAsServer,
         [](GameWithPlugin& w) { return w.plugin.gameWrapper->GetGameEventAsServer().memory_address != 0; }},
        {HostOp::BallFromAddress, [](GameWithPlugin& w) { return BallWrapper(w.host.world().ball()).memory_address != 0; }},
        {HostOp::RegisterDrawable,
         [](GameWithPlugin& w) {
             // The fixture registers no callbacks, so a count of exactly 1 can only come from this
             // call.
             w.plugin.gameWrapper->RegisterDrawable([](CanvasWrapper) {});
             return w.host.liveCallbacks() == 1;
         }},
        {HostOp::HookEvent,
         [](GameWithPlugin& w) {
             w.plugin.gameWrapper->HookEvent("Function A.B.C", [](std::string) {});
             return w.host.liveCallbacks() == 1;
         }},
        {HostOp::GetCvar, [](GameWithPlugin& w) { return !w.plugin.cvarManager->getCvar("size").IsNull(); }},
        {HostOp::SetValue,
         [](GameWithPlugin& w) {
             // The variable starts at "15", so reading "30" back from the host shows that the
             // write went through; a refused write leaves "15" and the entry answers false.
             w.plugin.cvarManager->getCvar("size").setValue(30);
             return w.host.variables().Find("size")->text == "30";
         }},
        {HostOp::Execute,
         [](GameWithPlugin& w) {
             // The work is counted while still queued; nothing here runs a frame that could take
             // it off the queue.
             w.plugin.gameWrapper->Execute([](GameWrapper*) {});
             return w.host.queuedWork() == 1;
         }},
        {HostOp::MonotonicNow, [](GameWithPlugin&) { return MonotonicNow() != 0; }},
    };
}

// A fresh fixture for each call keeps callback counts, queued work and violations from carrying
// over to the next.
TEST(HostSides, EveryOperationWorksOnTheGameSide) {
    for (const Call& call : Calls()) {
        SCOPED_TRACE(testbed::OperationOf(call.op).name);
        GameWithPlugin w;
        EXPECT_TRUE(call.make(w));
        EXPECT_EQ(w.host.ViolationCount(), 0u);
    }
}

TEST(HostSides, OnTheUiSideGameOperationsAreRefusedAndRecordedAndTheRestWork) {
    for (const Call& call : Calls()) {
        const testbed::HostOperation& row = testbed::OperationOf(call.op);
        SCOPED_TRACE(row.name);
        GameWithPlugin w;
        // Declared outside the scope so that the checks run after the scope has ended, with the
        // thread back on the game side.
        bool worked = false;
        {
            // The plug-in's id goes in with the side, which is how the violation can name "probe"
            // below.
            const SideScope ui(ThreadSide::Ui, w.plugin.id);
            worked = call.make(w);
        }
        const std::vector<Violation> violations = w.host.Violations();
        if (row.callableFrom == testbed::CallableFrom::Either) {
            EXPECT_TRUE(worked);
            EXPECT_TRUE(violations.empty());
            continue;
        }
        EXPECT_FALSE(worked) << "refused: a null handle, a false answer, nothing registered";
        // Exactly one also covers the SetValue entry, which looks the variable up before writing
        // it: the lookup must add no violation of its own, or the count would be 2.
        ASSERT_EQ(violations.size(), 1u);
        EXPECT_EQ(violations[0].op, call.op);
        EXPECT_EQ(violations[0].kind, Violation::Kind::Side);
        EXPECT_EQ(violations[0].side, ThreadSide::Ui);
        EXPECT_EQ(violations[0].plugin, "probe");
        // Recorded in the journal too, whether host calls are logged or not.
        const auto& entries = w.host.journal().entries();
        // Stops the test here when the journal is empty, since back() on an empty container is
        // undefined.
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.back().kind, testbed::JournalEntry::Kind::Violation);
        EXPECT_STREQ(entries.back().operation, row.name);
        EXPECT_EQ(entries.back().name, "probe");
    }
}

TEST(HostSides, AScopeRestoresTheSideItFoundAndEachThreadStartsOnTheGameSide) {
    EXPECT_EQ(testbed::CurrentSide(), ThreadSide::Game);
    EXPECT_EQ(testbed::CurrentCaller(), 0);
    {
        // The 7 is just a number to recognise; no host or plug-in exists in this test.
        const SideScope ui(ThreadSide::Ui, 7);
        EXPECT_EQ(testbed::CurrentSide(), ThreadSide::Ui);
        EXPECT_EQ(testbed::CurrentCaller(), 7);
        {
            const SideScope game(ThreadSide::Game);
            EXPECT_EQ(testbed::CurrentSide(), ThreadSide::Game);
            EXPECT_EQ(testbed::CurrentCaller(), 7) << "no plug-in given: the one running stays";
        }
        EXPECT_EQ(testbed::CurrentSide(), ThreadSide::Ui);
        // Starts as Ui, the opposite of the expected answer, so Game can only have been written by
        // the new thread. That thread starts while this one is on the UI side, which shows the
        // side is not inherited; join() makes the write visible before the check.
        ThreadSide other = ThreadSide::Ui;
        std::thread([&] { other = testbed::CurrentSide(); }).join();
        EXPECT_EQ(other, ThreadSide::Game);
    }
    EXPECT_EQ(testbed::CurrentSide(), ThreadSide::Game);
    EXPECT_EQ(testbed::CurrentCaller(), 0);
}

// Copies the canvas out of its callback, then uses the copy after RenderFrame has returned. The
// test stays on the game side throughout, so the refusals are of kind Handle and not Side.
TEST(HostCanvas, DrawsOnlyDuringItsDrawableCall) {
    GameWithPlugin w;
    std::optional<CanvasWrapper> kept;
    w.plugin.gameWrapper->RegisterDrawable([&](CanvasWrapper canvas) {
        canvas.DrawLine({1, 1}, {2, 2}, 1);
        kept = canvas;
    });
    w.host.RenderFrame();
    ASSERT_TRUE(kept);
    // A count of one also shows that the fixture's setup and the registration add no journal
    // entries.
    ASSERT_EQ(w.host.journal().entries().size(), 1u);
    EXPECT_EQ(w.host.journal().entries()[0].kind, testbed::JournalEntry::Kind::DrawLine);
    EXPECT_EQ(w.host.ViolationCount(), 0u);

    // Drops the permitted line, so the loop at the end can require every remaining entry to be a
    // violation.
    w.host.journal().Clear();
    kept->SetColor({1, 2, 3, 4});
    // A refused projection still returns a value, whose X is zero.
    EXPECT_EQ(kept->ProjectF({0, 0, 0}).X, 0.0f);
    kept->DrawLine({3, 3}, {4, 4}, 1);
    const std::vector<Violation> violations = w.host.Violations();
    // Must hold before the loop indexes three elements; the order of the violations follows the
    // order of the calls.
    ASSERT_EQ(violations.size(), 3u);
    const HostOp expected[] = {HostOp::SetColor, HostOp::ProjectF, HostOp::DrawLine};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(violations[i].op, expected[i]);
        EXPECT_EQ(violations[i].kind, Violation::Kind::Handle);
    }
    for (const testbed::JournalEntry& e : w.host.journal().entries())
        EXPECT_EQ(e.kind, testbed::JournalEntry::Kind::Violation) << "nothing was drawn";
}

// The documentation holds the table exactly as the code declares it.
TEST(HostSides, TheDocumentedTableIsTheCodesTable) {
    std::ifstream in(std::string(SOURCE_DIR) + "/docs/testbed.md");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    // A plain substring search: text around the table is free to change, but the table must match
    // character for character, spacing and line breaks included.
    EXPECT_NE(text.str().find(testbed::SideTable()), std::string::npos)
        << "docs/testbed.md should hold this table:\n" << testbed::SideTable();
}

}  // namespace
