// The ticked world: once physics is on, the ball and the cars move in fixed ticks of
// 1/120 s, as a game's physics does, and the cars' boxes meet the ball.
//
// Tick k falls at floor(k * 1e9 / 120) ns after physics starts (1/120 s is no whole number
// of nanoseconds, so the ticks are placed exactly on that rule); a frame runs every tick
// due by its clock and shows the latest one. Tick 0 is the moment physics starts and is
// never run: the world is as the script left it.
//
// Per tick, in order: cars move (along their path, or by velocity and gravity) and the ball
// moves (velocity, gravity, drag, floor bounces); then each car's four wheel rays are cast
// against the floor and the ball, which sets its wheels on the ground and gives its flip
// back; then each car's box meets the ball (within the contact skin) and the contact's
// response sets the ball's velocity; last, the hits' extra impulses are added and the
// speeds clamped. A contact that begins this tick is reported as a hit; a car that stays in
// touch reports nothing more until the two have parted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../base/Refusal.h"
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

// What a car's "wheels on the ground" means to the host's `AnyWheelTouchingGround`: at least
// one wheel ray touching the floor only, or touching the floor or the ball. The flip comes
// back by the game's own rule either way (three rays on any surface).
enum class GroundMeaning { Floor, Any };

// The arena's surfaces: the open floor at Z 0, or that floor closed by a ceiling and four walls
// (no goals, no ramps).
enum class Arena { Floor, Box };
struct ArenaBox {
    static constexpr float kCeiling = 2048.0f;   // Z
    static constexpr float kSideWall = 4096.0f;  // X = +-
    static constexpr float kEndWall = 5120.0f;   // Y = +-
};

// How many of a car's wheel rays touch the floor, the ball, and either.
struct WheelContacts {
    int floor = 0;
    int ball = 0;
    int any = 0;
};
WheelContacts CastWheels(const Actor& car, const Actor* ball);

class PhysicsWorld {
public:
    static constexpr int kTicksPerSecond = 120;
    // Gravity and the ball's floor bounce are the per-frame motion's too (FrameMotion), whose
    // scripts' draw logs depend on them: changing one changes those logs.
    static constexpr float kBallBounce = 0.6f;      // share of vertical speed kept at a floor bounce
    static constexpr float kBallFloorFriction = 0.35f;
    static constexpr float kBallDrag = 0.97f;       // the ball's velocity is scaled by kBallDrag^dt each tick
    static constexpr float kMaxBallSpeed = 6000.0f;
    static constexpr float kMaxCarSpeed = 2300.0f;
    static constexpr float kGravity = -650.0f;      // game units / s^2
    static constexpr int kWheelsForFlip = 3;        // rays touching a surface that give the flip back

    // Time of tick k from the start, exactly: floor(k * 1e9 / 120), for a tick whose time fits
    // in 64 bits, as every tick a run reaches does (TickSinceStartNs tells the others).
    static int64_t TickTimeNs(int64_t tick) { return TickSinceStartNs(tick).value(); }
    // The first tick time after `nowNs`, from the clock's reading (a frame step of one tick
    // moves the clock there). Only meaningful while running.
    int64_t NextTickNs(int64_t nowNs) const;
    // The tick time `count` ticks after `nowNs`'s last one; nothing when it is past the
    // clock's range.
    std::optional<int64_t> TickAfterNs(int64_t nowNs, int64_t count) const;
    // How many ticks a frame whose clock reads `nowNs` would run (0 when physics is off).
    int64_t TicksDueBy(int64_t nowNs) const;
    // The most ticks one frame may run: an hour of play. A frame after a long wait, or after
    // the clock was set far ahead, would otherwise catch up without end.
    static constexpr int64_t kMostTicksInOneFrame = 3600 * kTicksPerSecond;

    void SetGroundMeaning(GroundMeaning meaning) { ground_ = meaning; }
    // The arena's surfaces, from the next tick on.
    void SetArena(Arena arena) { arena_ = arena; }
    Arena arena() const { return arena_; }

    bool running() const { return running_; }
    int64_t startNs() const { return startNs_; }
    int64_t ticksRun() const { return ticksRun_; }
    // Starts the tick clock at `nowNs` (a restart begins again at tick 0); paths are kept.
    void Start(int64_t nowNs);
    void Stop() { running_ = false; }

    // The car follows `path` from `nowNs` on (time 0 of the path), replacing any path it had.
    void FollowPath(std::string_view car, CarPath path, int64_t nowNs);

    // Whether the car follows a path (it goes where its keys say; controls wait for the end).
    bool OnPath(std::string_view car) const { return paths_.find(car) != paths_.end(); }

    // A car on a path dodges: in the air it spends its flip. A car on the ground (three wheel
    // rays or more on a surface) cannot dodge, nor can a car off any path: it is driven, and
    // dodges with its controls.
    MaybeRefused Dodge(World& world, std::string_view car);

    // Runs every tick due by `nowNs`; `sink` sees each tick's report as it happens.
    void AdvanceTo(World& world, int64_t nowNs, const TickSink& sink);

private:
    // Time of tick k from the start, without overflowing; nothing past the 64-bit range.
    static std::optional<int64_t> TickSinceStartNs(int64_t tick);
    // The last tick at or before `elapsedNs` from the start (0 when none is).
    static int64_t LastTickBy(int64_t elapsedNs);
    TickReport RunTick(World& world, int64_t tick);
    void MoveCar(Actor& car, int64_t nowNs, float dt);
    static void MoveBall(Actor& ball, float dt);

    struct FollowedPath {
        CarPath path;
        int64_t startNs = 0;
    };
    GroundMeaning ground_ = GroundMeaning::Floor;
    Arena arena_ = Arena::Floor;
    bool running_ = false;
    int64_t startNs_ = 0;
    int64_t ticksRun_ = 0;
    std::map<std::string, FollowedPath, std::less<>> paths_;
    std::map<uintptr_t, bool> touching_;  // by car address: in touch with the ball last tick
    // By car address: the tick its hit last added the extra impulse (never two ticks running).
    std::map<uintptr_t, int64_t> lastExtraTick_;
};

}  // namespace testbed
