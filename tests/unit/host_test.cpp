// The testbed host's handles: what reads as null, what never touches memory, and what the
// host keeps of a registration.
#include <gtest/gtest.h>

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
    ASSERT_TRUE(world.PlaceBall({1, 2, 3}));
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
    ASSERT_TRUE(world.PlaceBall({0, 0, 0}));
    EXPECT_NE(world.ball(), ball) << "addresses are never reused";
    EXPECT_TRUE(held.IsNull());
}

TEST(HostRegistrations, KeepEveryArgumentThePluginGave) {
    Host host;
    testbed::PluginContext& plugin = host.AddPlugin("probe");
    plugin.cvarManager->registerCvar("plain", "1");
    plugin.cvarManager->registerCvar("hidden", "2.5", "kept out of search and config", false, true, -1.0f,
                                     true, 4.0f, false);
    plugin.cvarManager->registerNotifier("poke", [](std::vector<std::string>) {}, "pokes", 3);

    const auto& registered = host.RegistrationsOf(plugin.id);
    ASSERT_EQ(registered.size(), 3u);
    using K = testbed::Registration::Kind;

    const testbed::VariableArguments& plain = registered[0].variable;
    EXPECT_EQ(registered[0].kind, K::Variable);
    EXPECT_EQ(plain.defaultText, "1");
    EXPECT_EQ(plain.description, "");
    EXPECT_TRUE(plain.searchable) << "the declaration's default";
    EXPECT_FALSE(plain.hasMin);
    EXPECT_FALSE(plain.hasMax);
    EXPECT_TRUE(plain.saveToConfig) << "the declaration's default";

    const testbed::VariableArguments& hidden = registered[1].variable;
    EXPECT_EQ(registered[1].name, "hidden");
    EXPECT_EQ(hidden.defaultText, "2.5");
    EXPECT_EQ(hidden.description, "kept out of search and config");
    EXPECT_FALSE(hidden.searchable);
    EXPECT_TRUE(hidden.hasMin);
    EXPECT_EQ(hidden.min, -1.0f);
    EXPECT_TRUE(hidden.hasMax);
    EXPECT_EQ(hidden.max, 4.0f);
    EXPECT_FALSE(hidden.saveToConfig);

    EXPECT_EQ(registered[2].kind, K::Command);
    EXPECT_EQ(registered[2].name, "poke");
    EXPECT_EQ(registered[2].description, "pokes");
    EXPECT_EQ(registered[2].permissions, 3);

    // A second registration of a variable keeps the first one's value and bounds, but the
    // host still remembers what the second caller asked for.
    plugin.cvarManager->registerCvar("plain", "7", "again", false);
    ASSERT_EQ(registered.size(), 4u);
    EXPECT_EQ(registered[3].variable.defaultText, "7");
    EXPECT_FALSE(registered[3].variable.searchable);
    EXPECT_EQ(host.variables().Find("plain")->text, "1");
}

}  // namespace
