// The Bullet world: bodies, shapes, the materials of each pair, and the step.
#include "RigidBodies.h"

#include <btBulletDynamicsCommon.h>

#include <vector>

#include "../host/World.h"
#include "CarHitbox.h"
#include "PhysicsWorld.h"
#include "Surfaces.h"

namespace testbed {

namespace {

constexpr float kScale = 1.0f / RigidBodies::Figures::kUnitsPerBulletUnit;
constexpr float kStepSeconds = 1.0f / PhysicsWorld::kTicksPerSecond;

enum BodyKind : int { kBallBody = 1, kCarBody = 2, kArenaBody = 3 };

btVector3 ToBulletUnits(Vector v) { return {v.X * kScale, v.Y * kScale, v.Z * kScale}; }
Vector FromBullet(const btVector3& v) {
    return {v.x() / kScale, v.y() / kScale, v.z() / kScale};
}
btVector3 Plain(Vector v) { return {v.X, v.Y, v.Z}; }
Vector Plain(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBullet(const Quaternion& q) {
    return {btScalar(q.x), btScalar(q.y), btScalar(q.z), btScalar(q.w)};
}
Quaternion FromBullet(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Friction and restitution of each pair, as the game sets them (Bullet would multiply the
// two bodies' own values).
struct PairMaterial {
    float friction, restitution;
};
PairMaterial MaterialOf(int a, int b) {
    if (a > b) std::swap(a, b);
    if (a == kBallBody && b == kCarBody) return {2.0f, 0.0f};
    if (a == kBallBody && b == kArenaBody) return {0.35f, 0.6f};
    if (a == kCarBody && b == kCarBody) return {0.09f, 0.1f};
    if (a == kCarBody && b == kArenaBody) return {0.3f, 0.3f};
    return {0.5f, 0.0f};
}

bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                      const btCollisionObjectWrapper* b, int, int) {
    const PairMaterial material =
        MaterialOf(a->getCollisionObject()->getUserIndex(), b->getCollisionObject()->getUserIndex());
    point.m_combinedFriction = material.friction;
    point.m_combinedRestitution = material.restitution;
    return true;
}

}  // namespace

struct RigidBodies::Engine {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    // Sweep and prune over the world's bounds (a million units each way, a little more); no
    // tree for ray tests: the wheels cast their rays with our own geometry.
    btAxisSweep3 broadphase{btVector3(-2.1e4f, -2.1e4f, -2.1e4f), btVector3(2.1e4f, 2.1e4f, 2.1e4f), 16384, nullptr,
                            true};
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

    btSphereShape ballShape{World::kBallRadius * kScale};
    // The car's box as the hull of its corners around the car's origin (its centre of mass),
    // with no rounding margin: Bullet then reports a contact with the ball before the two
    // overlap, and the step that responds to a touch is the step of its hit.
    btConvexHullShape carShape;

    std::vector<std::unique_ptr<btRigidBody>> bodies;  // by handle; removed ones are null
    std::vector<std::unique_ptr<btStaticPlaneShape>> planeShapes;
    std::vector<std::unique_ptr<btRigidBody>> planes;

    Engine() {
        gContactAddedCallback = &CombineMaterials;
        world.setGravity(ToBulletUnits(Vector{0, 0, PhysicsWorld::kGravity}));
        const Vector half{CarHitbox::kLength / 2, CarHitbox::kWidth / 2, CarHitbox::kHeight / 2};
        for (float x : {-1.0f, 1.0f})
            for (float y : {-1.0f, 1.0f})
                for (float z : {-1.0f, 1.0f})
                    carShape.addPoint(ToBulletUnits(CarHitbox::kCentreOffset + Vector{x * half.X, y * half.Y, z * half.Z}), false);
        carShape.recalcLocalAabb();
        carShape.setMargin(0.0f);
    }
    ~Engine() {
        for (auto& body : bodies)
            if (body) world.removeRigidBody(body.get());
        for (auto& plane : planes) world.removeRigidBody(plane.get());
    }

    void SetArena(Arena arena) {
        for (auto& plane : planes) world.removeRigidBody(plane.get());
        planes.clear();
        planeShapes.clear();
        for (const ArenaPlane& plane : ArenaPlanes(arena)) {
            auto shape = std::make_unique<btStaticPlaneShape>(Plain(plane.normal), plane.offset * kScale);
            btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape.get());
            auto body = std::make_unique<btRigidBody>(info);
            body->setUserIndex(kArenaBody);
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
            world.addRigidBody(body.get());
            planeShapes.push_back(std::move(shape));
            planes.push_back(std::move(body));
        }
    }

    Handle Add(btCollisionShape* shape, float mass, btVector3 inertia, int kind, const BodyState& state) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setUserIndex(kind);
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        world.addRigidBody(body.get());
        // Bodies never sleep: a slow ball or a parked car still meets what comes.
        body->forceActivationState(DISABLE_DEACTIVATION);
        bodies.push_back(std::move(body));
        const Handle handle = Handle(bodies.size() - 1);
        Place(handle, state);
        return handle;
    }

    btRigidBody& Body(Handle handle) const { return *bodies.at(size_t(handle)); }

    void Place(Handle handle, const BodyState& state) {
        btRigidBody& body = Body(handle);
        btTransform transform(ToBullet(state.turn), ToBulletUnits(state.location));
        body.setWorldTransform(transform);
        body.setInterpolationWorldTransform(transform);
        body.setLinearVelocity(ToBulletUnits(state.velocity));
        body.setAngularVelocity(Plain(state.angularVelocity));
        body.setInterpolationLinearVelocity(body.getLinearVelocity());
        body.setInterpolationAngularVelocity(body.getAngularVelocity());
        body.clearForces();
    }
};

RigidBodies::RigidBodies(Arena arena) : engine_(std::make_unique<Engine>()) { engine_->SetArena(arena); }
RigidBodies::~RigidBodies() = default;

void RigidBodies::SetArena(Arena arena) { engine_->SetArena(arena); }

RigidBodies::Handle RigidBodies::AddBall(const BodyState& state) {
    btVector3 inertia;
    engine_->ballShape.calculateLocalInertia(Figures::kBallMass, inertia);
    const Handle handle = engine_->Add(&engine_->ballShape, Figures::kBallMass, inertia, kBallBody, state);
    // Air drag: the velocity is scaled by 0.97 to the power of the step's seconds.
    engine_->Body(handle).setDamping(1.0f - PhysicsWorld::kBallDrag, 0.0f);
    return handle;
}

RigidBodies::Handle RigidBodies::AddCar(const BodyState& state) {
    const btVector3 inertia = Plain(Figures::kCarInertia) * (kScale * kScale);
    return engine_->Add(&engine_->carShape, Figures::kCarMass, inertia, kCarBody, state);
}

void RigidBodies::Remove(Handle body) {
    auto& slot = engine_->bodies.at(size_t(body));
    if (!slot) return;
    engine_->world.removeRigidBody(slot.get());
    slot.reset();
}

BodyState RigidBodies::State(Handle handle) const {
    const btRigidBody& body = engine_->Body(handle);
    const btTransform& transform = body.getWorldTransform();
    return {FromBullet(transform.getOrigin()), FromBullet(transform.getRotation()),
            FromBullet(body.getLinearVelocity()), Plain(body.getAngularVelocity())};
}

void RigidBodies::Place(Handle body, const BodyState& state) { engine_->Place(body, state); }

void RigidBodies::SetVelocity(Handle handle, Vector velocity, Vector angularVelocity) {
    btRigidBody& body = engine_->Body(handle);
    body.setLinearVelocity(ToBulletUnits(velocity));
    body.setAngularVelocity(Plain(angularVelocity));
}

void RigidBodies::SetKinematic(Handle handle, bool kinematic) {
    btRigidBody& body = engine_->Body(handle);
    if (body.isKinematicObject() == kinematic) return;
    // Bullet sorts bodies into static and moving ones as they are added: out and in again.
    engine_->world.removeRigidBody(&body);
    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (kinematic) {
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        body.setMassProps(Figures::kCarMass, Plain(Figures::kCarInertia) * (kScale * kScale));
        flags &= ~btCollisionObject::CF_STATIC_OBJECT;
    }
    body.setCollisionFlags(flags);
    body.updateInertiaTensor();
    engine_->world.addRigidBody(&body);
    body.forceActivationState(DISABLE_DEACTIVATION);
    if (kinematic) {
        body.setLinearVelocity({0, 0, 0});
        body.setAngularVelocity({0, 0, 0});
        body.setInterpolationWorldTransform(body.getWorldTransform());
    } else {
        body.setGravity(engine_->world.getGravity());
    }
}

void RigidBodies::MoveKinematic(Handle handle, Vector location, const Quaternion& turn) {
    engine_->Body(handle).setWorldTransform(btTransform(ToBullet(turn), ToBulletUnits(location)));
}

void RigidBodies::Step() {
    // One step of exactly a tick: no substeps of Bullet's own, no interpolation.
    engine_->world.stepSimulation(kStepSeconds, 0, kStepSeconds);
}

}  // namespace testbed
