// World traces: the ticked world's state written one tick a line as JSON Lines, read back,
// and played into a world in place of its own physics.
//
// One line per tick:
//   {"time_ns":8333333,
//    "ball":{"location":[X,Y,Z],"velocity":[X,Y,Z],           (null when there is no ball)
//            "angular_velocity":[X,Y,Z]},
//    "cars":[{"name":"local","location":[X,Y,Z],"velocity":[X,Y,Z],
//             "rotation":[YAW,PITCH,ROLL],"angular_velocity":[X,Y,Z],
//             "has_flip":true,"wheels_on_ground":false,"boost":33.3,
//             "controls":{"throttle":T,"steer":S,"pitch":P,"yaw":Y,"roll":R,
//                         "jump":false,"boost":false,"handbrake":false}}, ...],
//    "hits":[{"car":"local","contact":[X,Y,Z]}, ...]}
// time_ns counts from the moment physics started (playback: from the moment it starts);
// rotation is in degrees, angular velocities in rad/s about the world's axes, boost 0..100,
// the controls' axes -1..1; floats are written so that they read back to the same 32-bit float.
//
// Traces written before cars were driven lack the velocities, spins, boost and controls: a line
// without one of them reads it as zero (boost: what a placed car gets), its buttons as released.
// A field that is there must hold a good value, or the line is refused.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../base/OpenFiles.h"
#include "../base/Refusal.h"
#include "../host/World.h"
#include "PhysicsWorld.h"

namespace testbed {

struct TraceCar {
    std::string name;
    Vector location{};
    Orientation rotation{};
    bool hasFlip = true;
    bool wheelsOnGround = true;
    Vector velocity{};
    Vector angularVelocity{};
    float boost = Actor::kBoostWhenPlaced;
    CarControls controls{};
};

struct TraceHit {
    std::string car;
    Vector contact{};
};

struct TraceTick {
    int64_t timeNs = 0;
    std::optional<Vector> ballLocation;  // = no ball
    Vector ballVelocity{};
    Vector ballAngularVelocity{};
    std::vector<TraceCar> cars;
    std::vector<TraceHit> hits;
};

// The world as a tick left it, with the tick's hits.
TraceTick CaptureTick(const World& world, const TickReport& report);
std::string TraceLine(const TraceTick& tick);
// One line of a trace; refused with the reason when it is not one.
Checked<TraceTick> ParseTraceLine(std::string_view line);
// A whole trace's text, named `name` in refusals: a line that does not parse, or whose time
// goes backwards, refuses it as "NAME:LINE: reason". Blank lines are skipped.
Checked<std::vector<TraceTick>> ParseTrace(std::string_view text, const std::string& name);

// A trace read whole, with the claim that keeps it from being overwritten while it is held
// (by a script line that plays it).
struct TraceFile {
    std::vector<TraceTick> ticks;
    FileClaim claim;
};

// A whole trace file, read through the input gate (base/InputFiles.h: a regular file of at
// most 256 MiB; refused otherwise, of kind File); a line that does not parse, or whose time
// goes backwards, refuses the file as "FILE:LINE: reason" (ParseTrace).
Checked<TraceFile> ReadTrace(const std::string& path);

// Sets the world to a tick's state: the ball and each named car (placed when missing), with
// their velocities, spins, boost and controls.
MaybeRefused ApplyTick(World& world, const TraceTick& tick);

// Writes a trace as the world ticks: each line goes out whole in one write; a failed
// write takes back whatever part of the line reached the file, so the file only ever
// holds whole records.
class TraceRecorder {
public:
    TraceRecorder() = default;
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    // Opens through the output gate (base/OutputFiles.h): never over an input or another
    // output of the run; a refusal is of kind File.
    MaybeRefused Open(const std::string& path);
    bool open() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // Whether a line has gone out since the file was opened.
    bool wroteLines() const { return written_ > 0; }
    // After a refusal the recorder is closed.
    MaybeRefused Write(const TraceTick& tick);
    MaybeRefused Close();

private:
    int fd_ = -1;
    FileClaim claim_;
    std::string path_;
    int64_t written_ = 0;
};

// Plays a trace into the world: every tick due by the clock is applied in turn.
class TracePlayer {
public:
    TracePlayer(std::vector<TraceTick> ticks, int64_t startNs) : ticks_(std::move(ticks)), startNs_(startNs) {}
    bool finished() const { return next_ >= ticks_.size(); }
    // Applies each due tick, then hands it to `played` (which fires its hits).
    // A line whose time from the start lies past the clock's range is never due.
    MaybeRefused AdvanceTo(World& world, int64_t nowNs, const std::function<void(const TraceTick&)>& played);

private:
    std::vector<TraceTick> ticks_;
    int64_t startNs_ = 0;
    size_t next_ = 0;
};

}  // namespace testbed
