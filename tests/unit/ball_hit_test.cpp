// The host's one ball hit: the parameter block it builds, the caller it names, and the hit
// in the frame's record before any hook runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Testbed/host/BallHit.h"
#include "Testbed/host/GameEvents.h"
#include "Testbed/host/Host.h"

namespace {

using testbed::BallHit;
using testbed::HitSource;

// One hook serves the whole table. It copies what it was given into `seen` and notes in `order`
// what the record ended with, so each case can compare the hook's view with the entry left behind
// after FireBallHit returns.
TEST(BallHit, BuildsTheBlockNamesTheCallerAndIsRecordedFirst) {
    testbed::Host host;
    testbed::World& world = host.world();
    world.SetState(testbed::GameState::OfflineGame);
    ASSERT_FALSE(world.PlaceBall({0, 0, 300})) << "the ball is placed, not refused";
    world.PlaceCar("local", {0, -400, 17});
    world.PlaceCar("blue", {0, 400, 17});

    struct Seen {
        uintptr_t caller = 0;
        bool block = false;
        uint64_t ball = 0;
        Vector contact{};
    };
    std::vector<std::string> order;
    Seen seen;
    testbed::PluginContext& plugin = host.AddPlugin("probe");
    host.RegisterHookWithCaller(plugin, kBallHitEvent, [&](uintptr_t caller, void* params, std::string) {
        // What the record holds as the hook runs: the hit, last.
        const std::vector<testbed::JournalEntry>& record = host.journal().entries();
        // The empty check comes first because back() on an empty vector is undefined.
        const bool hitLast = !record.empty() && record.back().kind == testbed::JournalEntry::Kind::Hit;
        order.push_back(hitLast ? "hook after the hit of " + std::string(record.back().name) : "hook");
        seen.caller = caller;
        seen.block = params != nullptr;
        // The block starts with the 8-byte ball address, and the contact's three floats follow
        // from byte 8. Copying the bytes out assumes nothing about the block's alignment.
        if (params) {
            std::memcpy(&seen.ball, params, 8);
            std::memcpy(&seen.contact, static_cast<const unsigned char*>(params) + 8, 12);
        }
    });

    // The expected addresses are read from the world here, so the cars and the ball must already
    // be placed.
    const struct {
        const char* label;
        BallHit hit;
        uintptr_t caller;
        bool block;
        uint64_t ball;
    } cases[] = {
        {"a contact of the local car", {"local", Vector{1, 2, 3}, {}, HitSource::Contact}, world.localCar(), true,
         world.ball()},
        {"another car's trace line", {"blue", Vector{4, 5, 6}, {}, HitSource::Trace}, world.CarAddress("blue"), true,
         world.ball()},
        {"a forged ball address", {"local", Vector{7, 8, 9}, uintptr_t{0xdead}, HitSource::Script}, world.localCar(),
         true, 0xdead},
        {"no parameter block", {"local", std::nullopt, {}, HitSource::Script}, world.localCar(), false, 0},
        {"a car the world does not have", {"ghost", Vector{1, 1, 1}, {}, HitSource::Trace}, 0, true, world.ball()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        order.clear();
        // The hook writes ball and contact only when it gets a block, so values from the previous
        // case would otherwise linger.
        seen = {};
        testbed::FireBallHit(host, c.hit);
        // Exactly one element: the hook ran once, after the hit was recorded, even for "ghost",
        // which has no car behind it.
        EXPECT_EQ(order, (std::vector<std::string>{"hook after the hit of " + c.hit.car}));
        const testbed::JournalEntry& recorded = host.journal().entries().back();
        EXPECT_EQ(recorded.hit.sentBlock, c.block);
        EXPECT_EQ(recorded.hit.forgedBall, c.hit.ballAddress.has_value());
        EXPECT_EQ(recorded.hit.ballAddress, c.hit.ballAddress.value_or(0));
        EXPECT_EQ(recorded.hit.source, c.hit.source);
        EXPECT_EQ(seen.caller, c.caller);
        EXPECT_EQ(seen.block, c.block);
        // With no block the case's contact is empty, and dereferencing it below would be
        // undefined.
        if (!c.block) continue;
        EXPECT_EQ(seen.ball, c.ball);
        EXPECT_EQ(seen.contact.X, c.hit.contact->X);
        EXPECT_EQ(seen.contact.Y, c.hit.contact->Y);
        EXPECT_EQ(seen.contact.Z, c.hit.contact->Z);
    }
}

}  // namespace
