// The scripted game world: game state, the game event, the ball and the cars.
//
// Every object is a live actor at an address the world hands out. Addresses are never
// reused, so a handle to an object that has left the world stays null for good.
//
// The world holds state only; the physics room (per-frame motion, ticks, trace playback)
// moves it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../../Orbwick/host/HostApi.h"
#include "../../Orbwick/host/Vector.h"
#include "../base/Refusal.h"

namespace testbed {

enum class GameState { MainMenu, OfflineGame, OnlineGame };

HOST_API std::string_view GameStateName(GameState state);

enum class ActorKind { Server, Ball, Car };

// A body's heading in degrees: yaw about Z from +X towards +Y, pitch lifts the nose,
// roll turns about the nose (roll 180: upside down).
struct Orientation {
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
};

// What a driver holds on a car's controls: the axes in -1..1, the buttons held or not. A press
// (a jump, and so a dodge) is a button going from released to held between two ticks.
struct CarControls {
    float throttle = 0.0f;  // +1 forward; -1 brakes, then reverses
    float steer = 0.0f;     // +1 turns the nose towards +Y
    float pitch = 0.0f;     // +1 raises the nose
    float yaw = 0.0f;       // +1 turns the nose towards +Y
    float roll = 0.0f;      // +1 makes the roll angle fall
    bool jump = false;
    bool boost = false;
    bool handbrake = false;

    bool operator==(const CarControls&) const = default;
};

struct Actor {
    static constexpr float kBoostWhenPlaced = 33.3f;

    ActorKind kind = ActorKind::Ball;
    std::string name;         // cars: "local" for the player's car, or the script's name
    Vector location{};
    Vector velocity{};        // used only when motion or physics is on
    Vector angularVelocity{};  // rad/s about the world's axes; physics only
    Orientation rotation{};   // cars; the ball's is never read
    bool hasFlip = true;      // cars
    bool wheelsOnGround = true;  // cars
    float boost = kBoostWhenPlaced;  // cars: 0..100
    CarControls controls{};   // cars: what the driver holds, read by the ticked world
};

class HOST_API World {
public:
    static constexpr float kBallRadius = 92.75f;
    static constexpr const char* kLocalCarName = "local";

    GameState state() const { return state_; }
    // Entering a game creates its game event; the main menu removes the game event, the
    // ball and every car.
    void SetState(GameState state);

    // Creates or removes the current game's game event without leaving the game.
    void SetGameEvent(bool present);

    // Places (or moves) the ball, at rest and not spinning. Refused without a game event, with the reason.
    MaybeRefused PlaceBall(Vector location);
    void RemoveBall();

    // Places (or moves) a car by name, at rest, with the boost a placed car gets; it keeps its
    // orientation and controls. "local" is the player's car.
    Actor& PlaceCar(std::string_view name, Vector location);
    // Refused when no car has that name, with the reason.
    MaybeRefused RemoveCar(std::string_view name);
    Actor* FindCar(std::string_view name);
    uintptr_t CarAddress(std::string_view name) const;

    uintptr_t server() const { return server_; }
    uintptr_t ball() const { return ball_; }
    uintptr_t localCar() const { return CarAddress(kLocalCarName); }

    // A live actor of the given kind at this address, or nullptr. Never dereferences
    // the address itself.
    const Actor* Find(uintptr_t address) const;
    const Actor* Find(uintptr_t address, ActorKind kind) const;
    Actor* FindMutable(uintptr_t address);

    // Cars in placement order.
    std::vector<std::pair<uintptr_t, const Actor*>> Cars() const;

private:
    uintptr_t Spawn(ActorKind kind, std::string_view name, Vector location);

    GameState state_ = GameState::MainMenu;
    uintptr_t server_ = 0;
    uintptr_t ball_ = 0;
    std::map<uintptr_t, Actor> actors_;
    std::vector<uintptr_t> carOrder_;
    // Cars by name: a trace line places and moves thousands of cars by name, each found at once.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, uintptr_t, NameHash, std::equal_to<>> carByName_;
    // Looks like a heap address; stepped so that no two objects ever share one.
    uintptr_t nextAddress_ = 0x00007f3a20001000;
};

}  // namespace testbed
