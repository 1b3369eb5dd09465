// The rigid-body engine under the ticked world: the ball, the cars' boxes and the arena as
// bodies of one Bullet world, stepped once per tick. Bullet moves the bodies and answers their
// contacts (the car yielding by its mass, friction, bounces); the game's own rules on top (the
// vehicle, the hit and its extra impulse, the clamps) are the physics room's, and reach the
// bodies as velocities set between steps.
//
// Everything here is in game units; Bullet runs scaled, one of its units to 50 game units, as
// the game's own engine does. Bullet stays inside RigidBodies.cpp.
#pragma once

#include <memory>

#include "../../Orbwick/host/Vector.h"
#include "Rotation.h"

namespace testbed {

enum class Arena;

// A body's place and motion, in game units, radians and the world's axes.
struct BodyState {
    Vector location{};
    Quaternion turn{};
    Vector velocity{};
    Vector angularVelocity{};
};

class RigidBodies {
public:
    struct Figures {
        static constexpr float kUnitsPerBulletUnit = 50.0f;
        static constexpr float kBallMass = 30.0f;
        static constexpr float kCarMass = 180.0f;
        // The car's inertia about its origin: the box's about its own centre (mass x u^2).
        static constexpr Vector kCarInertia{135170.0f, 240247.0f, 330581.0f};
    };

    explicit RigidBodies(Arena arena);
    ~RigidBodies();
    RigidBodies(const RigidBodies&) = delete;
    RigidBodies& operator=(const RigidBodies&) = delete;

    void SetArena(Arena arena);

    using Handle = int;
    Handle AddBall(const BodyState& state);
    Handle AddCar(const BodyState& state);
    void Remove(Handle body);

    BodyState State(Handle body) const;
    // A teleport: the body is put there with that motion (a kinematic body's next move starts
    // from here, so it carries no speed from the jump).
    void Place(Handle body, const BodyState& state);
    void SetVelocity(Handle body, Vector velocity, Vector angularVelocity);

    // A kinematic car goes where it is moved and meets the ball as an immovable body; a
    // dynamic one yields by its mass. Switching keeps the body's place.
    void SetKinematic(Handle body, bool kinematic);
    // The kinematic body's pose at the end of the coming step: its velocity in the step is
    // its move from where it is.
    void MoveKinematic(Handle body, Vector location, const Quaternion& turn);

    // One tick of 1/120 s.
    void Step();

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace testbed
