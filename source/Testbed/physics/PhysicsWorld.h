// The ticked world: once physics is on, the ball and the cars move in fixed ticks of
// 1/120 s, as a game's physics does, on a rigid-body engine (RigidBodies), with the game's own
// rules on top: the driven car's (Vehicle), the hit and its extra impulse, the clamps.
//
// Tick k falls at floor(k * 1e9 / 120) ns after physics starts (1/120 s is no whole number
// of nanoseconds, so the ticks are placed exactly on that rule); a frame runs every tick
// due by its clock and shows the latest one. Tick 0 is the moment physics starts and is
// never run: the world is as the script left it.
//
// Per tick, in order: what the script changed since the last tick (a car placed, a velocity
// set) reaches the bodies; cars on a path are moved to its pose for the tick; every other car
// is driven: its wheel rays, its driver's controls and the game's rules change its velocities;
// each car's box is tested against the ball (a contact begins within the contact skin: a hit,
// with the extra impulse it earns); the rigid-body step adds gravity and the bodies' contacts;
// then the extra impulses and the clamps, and each car's wheel rays set its wheels on the
// ground and give its flip back. A car that stays in touch with the ball reports nothing more
// until the two have parted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../base/Refusal.h"
#include "../host/World.h"
#include "CarBody.h"
#include "CarPath.h"
#include "RigidBodies.h"
#include "Surfaces.h"
#include "Vehicle.h"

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

// How many of a car's wheel rays touch the floor, the ball, and either.
struct WheelContacts {
    int floor = 0;
    int ball = 0;
    int any = 0;
};
WheelContacts CastWheels(const Actor& car, const Actor* ball, Arena arena = Arena::Floor);

class PhysicsWorld {
public:
    static constexpr int kTicksPerSecond = 120;
    // Gravity and the ball's floor bounce are the per-frame motion's too (FrameMotion), whose
    // scripts' draw logs depend on them: changing one changes those logs.
    static constexpr float kBallBounce = 0.6f;      // share of vertical speed kept at a floor bounce
    static constexpr float kBallDrag = 0.97f;       // the ball's velocity is scaled by kBallDrag^dt each tick
    static constexpr float kMaxBallSpeed = 6000.0f;
    static constexpr float kMaxBallSpin = 6.0f;     // rad/s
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
    void SetArena(Arena arena);
    Arena arena() const { return arena_; }

    bool running() const { return running_; }
    int64_t startNs() const { return startNs_; }
    int64_t ticksRun() const { return ticksRun_; }
    // Starts the tick clock at `nowNs` (a restart begins again at tick 0) with a fresh set of
    // bodies; paths are kept.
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

    // What the world last heard from a body: a difference at the next tick is the script's
    // doing (a car placed, a velocity set), and reaches the body.
    struct Written {
        Vector location{}, velocity{}, angularVelocity{};
        Orientation rotation{};
        bool operator==(const Written& o) const;
    };
    struct CarSlot {
        uintptr_t address = 0;
        Actor* actor = nullptr;        // found once a tick
        RigidBodies::Handle body = 0;
        Written written;
        VehicleState vehicle;
        bool kinematic = false;
        bool touching = false;         // in touch with the ball last tick
        int64_t lastExtraTick = -2;    // the tick its hit last added the extra impulse
        bool leavesPath = false;       // this tick is its path's last
        Vector pathVelocity{};
        BodyState state;               // a driven car's body, as this tick has it
        WheelHits wheels;              // what its wheels stood on as the last tick ended
        bool wheelsFresh = false;      // and nothing has moved it, nor the ball, since
    };
    struct FollowedPath {
        CarPath path;
        int64_t startNs = 0;
        bool begun = false;  // the car has been set on it (its first move is a teleport)
    };

    void SyncBodies(World& world);
    void MoveOnPath(CarSlot& slot, Actor& car, int64_t nowNs);
    void WriteBack(Actor* ball, const Vector& extra);

    GroundMeaning ground_ = GroundMeaning::Floor;
    Arena arena_ = Arena::Floor;
    std::vector<ArenaPlane> planes_ = ArenaPlanes(Arena::Floor);
    bool running_ = false;
    int64_t startNs_ = 0;
    int64_t ticksRun_ = 0;
    std::map<std::string, FollowedPath, std::less<>> paths_;
    std::unique_ptr<RigidBodies> bodies_;
    std::vector<CarSlot> cars_;                  // in the world's car order
    std::optional<RigidBodies::Handle> ball_;
    uintptr_t ballAddress_ = 0;
    Written ballWritten_;
    std::vector<CarBody> carBodies_;             // the cars' bodies as this tick begins, in car order
    std::vector<PlacedBox> boxes_;               // and their boxes, as wheels meet them
};

}  // namespace testbed
