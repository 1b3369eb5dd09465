// The testbed host's handles: what reads as null, and what never touches memory.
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

}  // namespace
