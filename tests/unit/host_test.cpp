// The testbed host's handles: what reads as null, what never touches memory, and what the
// host keeps of a registration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Orbwick/host/ActorWrappers.h"
#include "Testbed/host/Host.h"

namespace {

using testbed::Host;

TEST(HostHandles, UnknownVariableReadsAsZeroAndIgnoresWrites) {
    Host host;
    testbed::PluginContext& plugin = host.AddPlugin("probe");
    plugin.cvarManager->registerCvar("known", "#102030", "a colour");
    CVarWrapper unknown = plugin.cvarManager->getCvar("unknown");
    EXPECT_TRUE(unknown.IsNull());
    EXPECT_FALSE(unknown.getBoolValue());
    EXPECT_EQ(unknown.getIntValue(), 0);
    EXPECT_EQ(unknown.getFloatValue(), 0.0f);
    EXPECT_EQ(unknown.getColorValue().A, 0.0f);
    unknown.setValue(5);
    unknown.setValue(LinearColor{1, 2, 3, 4});
    EXPECT_EQ(host.variables().All().size(), 1u);

    const LinearColor known = plugin.cvarManager->getCvar("known").getColorValue();
    EXPECT_EQ(known.R, 16.0f);
    EXPECT_EQ(known.G, 32.0f);
    EXPECT_EQ(known.B, 48.0f);
    EXPECT_EQ(known.A, 255.0f);
}

TEST(HostHandles, ABallHandleIsValidOnlyForALiveBall) {
    Host host;
    testbed::World& world = host.world();
    world.SetState(testbed::GameState::OfflineGame);
    ASSERT_FALSE(world.PlaceBall({1, 2, 3}));
    const uintptr_t car = reinterpret_cast<uintptr_t>(&world.PlaceCar("local", {}));  // not an address the world hands out
    const uintptr_t ball = world.ball();

    EXPECT_FALSE(BallWrapper(ball).IsNull());
    EXPECT_EQ(BallWrapper(ball).GetLocation().Z, 3.0f);
    EXPECT_TRUE(BallWrapper(world.localCar()).IsNull()) << "a car is not a ball";
    EXPECT_TRUE(BallWrapper(car).IsNull());
    EXPECT_TRUE(BallWrapper(0x1234).IsNull());
    EXPECT_TRUE(BallWrapper(0).IsNull());

    BallWrapper held(ball);
    world.RemoveBall();
    EXPECT_TRUE(held.IsNull()) << "the ball left the world";
    EXPECT_EQ(held.GetLocation().Z, 0.0f);
    ASSERT_FALSE(world.PlaceBall({0, 0, 0}));
    EXPECT_NE(world.ball(), ball) << "addresses are never reused";
    EXPECT_TRUE(held.IsNull());
}

// What a plug-in asks for when it registers is what the host then does: a variable starts at
// its default and keeps to its bounds whoever sets it, and a command runs with its words.
TEST(HostRegistrations, DoWhatThePluginAskedFor) {
    Host host;
    std::vector<std::string> console;
    host.SetConsoleSink([&](const std::string& line) { console.push_back(line); });
    testbed::PluginContext& plugin = host.AddPlugin("probe");
    plugin.cvarManager->registerCvar("plain", "1");
    plugin.cvarManager->registerCvar("hidden", "2.5", "kept out of search and config", false, true, -1.0f,
                                     true, 4.0f, false);
    std::vector<std::string> poked;
    plugin.cvarManager->registerNotifier(
        "poke", [&](std::vector<std::string> words) { poked = std::move(words); }, "pokes", 3);
    CVarWrapper plain = plugin.cvarManager->getCvar("plain");
    CVarWrapper hidden = plugin.cvarManager->getCvar("hidden");
    EXPECT_EQ(plain.getFloatValue(), 1.0f);
    EXPECT_EQ(hidden.getFloatValue(), 2.5f);

    // Set from the console, then by the plug-in's own handle: the bounds hold both ways;
    // a variable registered without bounds takes any number.
    const struct {
        const char* line;
        float plain, hidden;
        const char* answer;
    } lines[] = {
        {"hidden 10", 1.0f, 4.0f, "hidden: 10 is above the maximum 4; stored 4"},
        {"hidden -5", 1.0f, -1.0f, "hidden: -5 is below the minimum -1; stored -1"},
        {"hidden 3.25", 1.0f, 3.25f, "hidden = 3.25"},
        {"plain -1e6", -1e6f, 3.25f, "plain = -1e+06"},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.line);
        console.clear();
        ASSERT_FALSE(host.ExecuteConsoleLine(c.line));
        EXPECT_EQ(plain.getFloatValue(), c.plain);
        EXPECT_EQ(hidden.getFloatValue(), c.hidden);
        EXPECT_EQ(console, std::vector<std::string>{c.answer});
    }
    hidden.setValue(100.0f);
    EXPECT_EQ(hidden.getFloatValue(), 4.0f);
    hidden.setValue(-100);
    EXPECT_EQ(hidden.getFloatValue(), -1.0f);

    ASSERT_FALSE(host.ExecuteConsoleLine("poke twice \"or more\""));
    EXPECT_EQ(poked, (std::vector<std::string>{"poke", "twice", "or more"}));

    // The record of what was asked, in order; the flags live only there (the testbed has no
    // console search and no configuration file).
    const auto& registered = host.RegistrationsOf(plugin.id);
    ASSERT_EQ(registered.size(), 3u);
    using K = testbed::Registration::Kind;
    EXPECT_EQ(registered[0].kind, K::Variable);
    EXPECT_EQ(registered[1].name, "hidden");
    EXPECT_FALSE(registered[1].variable.searchable || registered[1].variable.saveToConfig);
    EXPECT_EQ(registered[2].kind, K::Command);
    EXPECT_EQ(registered[2].permissions, 3);

    // A second registration of a variable keeps the first one's value and bounds, but the
    // host still remembers what the second caller asked for.
    plugin.cvarManager->registerCvar("plain", "7", "again", false, true, 0.0f);
    ASSERT_EQ(registered.size(), 4u);
    EXPECT_EQ(registered[3].variable.defaultText, "7");
    EXPECT_EQ(plain.getFloatValue(), -1e6f);
    plain.setValue(-5.0f);
    EXPECT_EQ(plain.getFloatValue(), -5.0f) << "the first registration had no minimum";
}

// A variable outlives what took it away: registered again after `variable remove`, or by the
// plug-in loaded again after an unload, it comes back with the value it had and the bounds
// of its first registration, whatever the new registration's default and bounds, as a host
// that keeps the user's settings across a reload does.
// Removal while the host runs what was registered: a command that registers its own name
// again, and a drawable that takes its plug-in's registrations away, go on running to their
// end with what they captured; what was removed is called no more, in that round or later.
TEST(HostRegistrations, WhatIsRemovedWhileItRunsFinishesItsCallAndIsCalledNoMore) {
    Host host;
    host.SetConsoleSink({});
    testbed::PluginContext& plugin = host.AddPlugin("probe");
    std::vector<std::string> ran;
    const std::string first = "the first 'again', whose text outlives its own removal";
    plugin.cvarManager->registerNotifier(
        "again",
        [&, first](std::vector<std::string>) {
            plugin.cvarManager->registerNotifier("again", [&](std::vector<std::string>) { ran.push_back("second"); },
                                                 "the second", 0);
            ran.push_back(first);  // read after its entry was replaced
        },
        "the first", 0);
    EXPECT_FALSE(host.ExecuteConsoleLine("again"));
    EXPECT_FALSE(host.ExecuteConsoleLine("again"));
    EXPECT_EQ(ran, (std::vector<std::string>{first, "second"}));

    // Three drawables; the first takes them all away: the others are not called that frame.
    ran.clear();
    const std::string gone = "the drawable that took its plug-in's registrations away";
    plugin.gameWrapper->RegisterDrawable([&, gone](CanvasWrapper) {
        host.RemoveRegistrations(plugin.id);
        ran.push_back(gone);
    });
    for (int i = 0; i < 2; ++i) plugin.gameWrapper->RegisterDrawable([&](CanvasWrapper) { ran.push_back("later"); });
    host.RenderFrame();
    host.RenderFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{gone}));
    EXPECT_EQ(host.liveCallbacks(), 0u);
}

TEST(HostRegistrations, AVariableRegisteredAgainKeepsItsValueAndFirstBounds) {
    const struct {
        const char* name;
        bool unloadPlugin;  // else `variable remove`
    } cases[] = {
        {"after variable remove", false},
        {"after its plug-in was unloaded", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        testbed::PluginContext* first = &host.AddPlugin("probe");
        first->cvarManager->registerCvar("size", "10", "first", true, true, 0.0f, true, 100.0f);
        ASSERT_FALSE(host.ExecuteConsoleLine("size 40"));
        if (c.unloadPlugin) {
            host.RemoveRegistrations(first->id);
            host.RetirePlugin(first->id);
        } else {
            ASSERT_TRUE(host.variables().Remove("size"));
            ASSERT_EQ(host.variables().Find("size"), nullptr);
        }
        testbed::PluginContext& again = c.unloadPlugin ? host.AddPlugin("probe") : *first;
        CVarWrapper size = again.cvarManager->registerCvar("size", "5", "second", true, true, 50.0f, true, 60.0f);
        ASSERT_FALSE(size.IsNull());
        EXPECT_EQ(size.getFloatValue(), 40.0f) << "not the new default 5";
        EXPECT_EQ(host.variables().Find("size")->description, "first");
        size.setValue(200.0f);
        EXPECT_EQ(size.getFloatValue(), 100.0f) << "the first maximum, not the new 60";
        size.setValue(20.0f);
        EXPECT_EQ(size.getFloatValue(), 20.0f) << "the first minimum, not the new 50";
        EXPECT_EQ(host.variables().All().size(), 1u) << "one variable, not two";
    }
}

// What a plug-in writes that is no number, or beyond every number: NaN never reaches a
// variable (it passes no bound, so it would reach every reader), an infinity is clamped into
// the bound on its side and kept where there is none; a NaN bound is no bound. The console
// says what the host did, as for any clamp.
TEST(HostRegistrations, NaNNeverReachesAVariableAndInfinitiesKeepToTheBounds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Host host;
    std::vector<std::string> console;
    host.SetConsoleSink([&](const std::string& line) { console.push_back(line); });
    testbed::PluginContext& plugin = host.AddPlugin("probe");
    CVarWrapper bounded = plugin.cvarManager->registerCvar("bounded", "5", "", true, true, 0.0f, true, 10.0f);
    CVarWrapper open = plugin.cvarManager->registerCvar("open", "5");
    CVarWrapper nanMin = plugin.cvarManager->registerCvar("nan_min", "5", "", true, true, nan, true, 10.0f);
    CVarWrapper color = plugin.cvarManager->registerCvar("color", "#102030");
    const struct {
        const char* label;
        CVarWrapper* variable;
        float written;
        float stored;         // what the variable holds afterwards (NaN: never expected)
        const char* console;  // what the console says ("" for nothing)
    } writes[] = {
        {"NaN into bounds", &bounded, nan, 5.0f, "refused: NaN is not a number; bounded is unchanged"},
        {"NaN without bounds", &open, nan, 5.0f, "refused: NaN is not a number; open is unchanged"},
        {"infinity above the maximum", &bounded, inf, 10.0f, "bounded: Infinity is above the maximum 10; stored 10"},
        {"minus infinity below the minimum", &bounded, -inf, 0.0f,
         "bounded: -Infinity is below the minimum 0; stored 0"},
        {"infinity without bounds", &open, inf, inf, ""},
        {"below a NaN minimum", &nanMin, -5.0f, -5.0f, ""},
        {"above the maximum beside a NaN minimum", &nanMin, 20.0f, 10.0f,
         "nan_min: 20 is above the maximum 10; stored 10"},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.label);
        console.clear();
        w.variable->setValue(w.written);
        EXPECT_EQ(w.variable->getFloatValue(), w.stored);
        EXPECT_EQ(console, w.console[0] ? std::vector<std::string>{w.console} : std::vector<std::string>{});
    }
    console.clear();
    color.setValue(LinearColor{nan, 0, 0, 255});
    EXPECT_EQ(host.variables().Find("color")->text, "#102030");
    EXPECT_EQ(color.getColorValue().R, 16.0f);
    EXPECT_EQ(console,
              std::vector<std::string>{"refused: a colour with a NaN component is no colour; color is unchanged"});
}

}  // namespace
