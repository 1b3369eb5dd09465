// The scripted game world: game state, the game event, the ball and the cars.
#include "World.h"

#include <algorithm>

namespace testbed {

std::string_view GameStateName(GameState state) {
    switch (state) {
        case GameState::MainMenu: return "menu";
        case GameState::OfflineGame: return "offline";
        case GameState::OnlineGame: return "online";
    }
    return "?";
}

// Addresses only move forward, 0x1000 per actor, so a removed actor's address isn't handed out
// again and a lookup with it finds nothing instead of a newer actor.
uintptr_t World::Spawn(ActorKind kind, std::string_view name, Vector location) {
    const uintptr_t address = nextAddress_;
    nextAddress_ += 0x1000;
    Actor actor;
    actor.kind = kind;
    actor.name.assign(name);
    actor.location = location;
    actors_.emplace(address, std::move(actor));
    return address;
}

// Going to the menu drops the game event, the ball and the cars. Switching between offline and
// online keeps all of them, since a game event is spawned only when there is none.
void World::SetState(GameState state) {
    state_ = state;
    if (state == GameState::MainMenu) {
        SetGameEvent(false);
        // carOrder_ supplies the keys to erase, so it is cleared only after this loop.
        for (uintptr_t car : carOrder_) actors_.erase(car);
        carOrder_.clear();
        carByName_.clear();
    } else if (!server_) {
        SetGameEvent(true);
    }
}

// Asking for the state already in place does nothing. The ball goes with the game event, which
// keeps the rule that a ball exists only while server_ is nonzero.
void World::SetGameEvent(bool present) {
    if (present && !server_) {
        server_ = Spawn(ActorKind::Server, "game event", {});
    } else if (!present && server_) {
        RemoveBall();
        actors_.erase(server_);
        server_ = 0;
    }
}

MaybeRefused World::PlaceBall(Vector location) {
    if (!server_) return Refuse({}, "no game event to put a ball in: use 'game offline' first");
    // A ball already in play keeps its address and is only moved.
    if (!ball_) ball_ = Spawn(ActorKind::Ball, "ball", location);
    // Placing is a teleport: the ball starts still there.
    actors_.at(ball_).location = location;
    actors_.at(ball_).velocity = {};
    actors_.at(ball_).angularVelocity = {};
    return {};
}

void World::RemoveBall() {
    if (!ball_) return;
    actors_.erase(ball_);
    ball_ = 0;
}

// Names are unique: placing a known name resets that car at its old address. Unlike PlaceBall,
// this needs no game event.
Actor& World::PlaceCar(std::string_view name, Vector location) {
    if (Actor* existing = FindCar(name)) {
        existing->location = location;
        existing->velocity = {};
        existing->angularVelocity = {};
        existing->boost = Actor::kBoostWhenPlaced;
        return *existing;
    }
    // A car is held in actors_, carOrder_ and carByName_ together; the at() lookups throw if an
    // address outlives its actor.
    const uintptr_t address = Spawn(ActorKind::Car, name, location);
    carOrder_.push_back(address);
    carByName_.emplace(std::string(name), address);
    return actors_.at(address);
}

MaybeRefused World::RemoveCar(std::string_view name) {
    const uintptr_t address = CarAddress(name);
    if (!address) return Refuse({}, "there is no car named '" + std::string(name) + "'");
    actors_.erase(address);
    std::erase(carOrder_, address);
    // The nonzero address above proves the name is present, so find() can't give end() here, which
    // erase() must not receive.
    carByName_.erase(carByName_.find(name));
    return {};
}

Actor* World::FindCar(std::string_view name) {
    const uintptr_t address = CarAddress(name);
    return address ? &actors_.at(address) : nullptr;
}

uintptr_t World::CarAddress(std::string_view name) const {
    const auto found = carByName_.find(name);
    return found == carByName_.end() ? 0 : found->second;
}

const Actor* World::Find(uintptr_t address) const {
    auto it = actors_.find(address);
    return it == actors_.end() ? nullptr : &it->second;
}

// An address of another kind reads as null: a car's address asked for as a Ball finds nothing.
const Actor* World::Find(uintptr_t address, ActorKind kind) const {
    const Actor* actor = Find(address);
    return actor && actor->kind == kind ? actor : nullptr;
}

Actor* World::FindMutable(uintptr_t address) {
    auto it = actors_.find(address);
    return it == actors_.end() ? nullptr : &it->second;
}

// Cars come in placement order; the pointers lead into actors_ and dangle once their car is
// removed.
std::vector<std::pair<uintptr_t, const Actor*>> World::Cars() const {
    std::vector<std::pair<uintptr_t, const Actor*>> cars;
    for (uintptr_t address : carOrder_) cars.emplace_back(address, &actors_.at(address));
    return cars;
}

}  // namespace testbed
