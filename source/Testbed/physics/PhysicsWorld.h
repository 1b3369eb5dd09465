// The ticked world: once physics is on, the ball and the cars move in fixed ticks of
// 1/120 s, as a game's physics does, and the cars' boxes meet the ball.
//
// Tick k falls at floor(k * 1e9 / 120) ns after physics starts (1/120 s is no whole number
// of nanoseconds, so the ticks are placed exactly on that rule); a frame runs every tick
// due by its clock and shows the latest one. Tick 0 is the moment physics starts and is
// never run: the world is as the script left it.
//
// Per tick, in order: cars move (along their path, or by velocity and gravity), the ball
// moves (velocity, gravity, floor bounces), each car's box is tested against the ball, and
// flips come back. A contact that begins this tick is reported as a hit; a car that stays
// in touch reports nothing more until the two have parted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../host/Refusal.h"
#include "../host/World.h"
#include "CarPath.h"

namespace testbed {

// A car's box meeting the ball: who hit it and where.
struct ContactHit {
    std::string car;
    uintptr_t carAddress = 0;
    Vector point{};
};

// One tick's outcome, handed out right after the tick, while the world shows it.
struct TickReport {
    int64_t tick = 0;
    int64_t sinceStartNs = 0;        // = floor(tick * 1e9 / 120)
    std::vector<ContactHit> hits;    // contacts that began on this tick, in car order
};

using TickSink = std::function<void(const TickReport&)>;

class PhysicsWorld {
public:
    static constexpr int kTicksPerSecond = 120;
    // Gravity and the ball's bounce are the per-frame motion's too (FrameMotion), whose
    // scripts' draw logs depend on them: changing one changes those logs.
    static constexpr float kRestitution = 0.5f;    // share of the closing speed the ball keeps, reversed
    static constexpr float kBallBounce = 0.6f;     // share of vertical speed kept at a floor bounce
    static constexpr float kGravity = -650.0f;     // game units / s^2

    // Time of tick k from the start, exactly.
    static int64_t TickTimeNs(int64_t tick) { return tick * 1'000'000'000 / kTicksPerSecond; }

    bool running() const { return running_; }
    int64_t startNs() const { return startNs_; }
    int64_t ticksRun() const { return ticksRun_; }
    // Starts the tick clock at `nowNs` (a restart begins again at tick 0); paths are kept.
    void Start(int64_t nowNs);
    void Stop() { running_ = false; }

    // The car follows `path` from `nowNs` on (time 0 of the path), replacing any path it had.
    void FollowPath(std::string_view car, CarPath path, int64_t nowNs);
    bool HasPath(std::string_view car) const { return paths_.count(std::string(car)) != 0; }

    // The car dodges: in the air it spends its flip. A car on its wheels cannot dodge.
    MaybeRefused Dodge(World& world, std::string_view car);

    // Runs every tick due by `nowNs`; `sink` sees each tick's report as it happens.
    void AdvanceTo(World& world, int64_t nowNs, const TickSink& sink);

private:
    TickReport RunTick(World& world, int64_t tick);
    void MoveCar(Actor& car, int64_t nowNs, float dt);
    static void MoveBall(Actor& ball, float dt);

    struct FollowedPath {
        CarPath path;
        int64_t startNs = 0;
    };
    bool running_ = false;
    int64_t startNs_ = 0;
    int64_t ticksRun_ = 0;
    std::map<std::string, FollowedPath, std::less<>> paths_;
    std::map<uintptr_t, bool> touching_;  // by car address: in touch with the ball last tick
};

// True when the car stands on the floor on its wheels: the ball does not count.
bool WheelsOnFloor(const Actor& car);

}  // namespace testbed
