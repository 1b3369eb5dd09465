// Handles to game objects: actors, the ball, cars and the game event (server).
//
// A handle is a value object holding the address of a game object. A typed handle built
// from an address that is not a live object of its kind holds no address at all; a
// handle whose object has since left the world is "null" too. Reads on a null handle
// return zero values; the host never dereferences an address it did not hand out.
#pragma once

#include <cstdint>

#include "HostApi.h"
#include "Vector.h"

class HOST_API ObjectWrapper {
public:
    explicit ObjectWrapper(uintptr_t address = 0) : memory_address(address) {}
    uintptr_t memory_address;
};

class HOST_API ActorWrapper : public ObjectWrapper {
public:
    explicit ActorWrapper(uintptr_t address = 0) : ObjectWrapper(address) {}
    // True when the handle names no live actor.
    bool IsNull() const;
    explicit operator bool() const { return !IsNull(); }
    // World position of the actor's centre, in game units.
    Vector GetLocation() const;
};

class HOST_API BallWrapper : public ActorWrapper {
public:
    // Any address may be handed in (for example from an event's parameter block);
    // the handle is valid only if the host knows a live ball there.
    explicit BallWrapper(uintptr_t address = 0);
};

class HOST_API CarWrapper : public ActorWrapper {
public:
    explicit CarWrapper(uintptr_t address = 0);
    // Non-zero while the car can still flip (or jump again).
    uint32_t HasFlip() const;
    bool AnyWheelTouchingGround() const;
};

class HOST_API ServerWrapper : public ActorWrapper {
public:
    explicit ServerWrapper(uintptr_t address = 0);
    // The ball of this game event; null when the event has none.
    BallWrapper GetBall() const;
};
