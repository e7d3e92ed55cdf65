// The room's physics world as far as rooms and instances need it: the world record
// (pixels-to-metres scale, update rate, gravity), fixture definitions made fresh and freed
// by id, and bodies bound to instances. There is no simulation here: a body only records
// its fixture and its offset from the instance.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CInstance;
struct CRoom;

// The shape a fixture definition carries.
enum class PhysicsShapeKind { None, Circle, Polygon };

struct PhysicsVec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// A fixture definition: its shape (in metres) and material.
struct PhysicsFixtureDef {
    int32_t id = -1;
    PhysicsShapeKind shape = PhysicsShapeKind::None;
    float radius = 0.0f;              // circle
    std::vector<PhysicsVec2> points;  // polygon, in the order they were added
    float density = 0.0f;
    float restitution = 0.0f;
    float friction = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool awake = true;
    bool kinematic = false;
    bool sensor = false;
    int32_t collisionGroup = 0;
};

class CPhysicsWorld;

// A body bound to an instance: a copy of the fixture it was built from and the offset of
// the body from the instance's position, in pixels.
struct CPhysicsBody {
    CPhysicsWorld* world = nullptr;  // the world that holds it
    CInstance* instance = nullptr;
    PhysicsFixtureDef fixture;
    PhysicsVec2 offset;
};

class CPhysicsWorld {
public:
    // A world with scale pixels-to-metres and the update rate (steps per second), gravity
    // (0, 10) and 10 iterations.
    CPhysicsWorld(float pixelsToMetres, int32_t updateRate);
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // A new world with this one's settings (no bodies).
    std::unique_ptr<CPhysicsWorld> Copy() const;
    void SetGravity(float gx, float gy);

    // Builds a body from the fixture definition fixtureId, binds it to instance at offset
    // (replacing a body the instance had here) and stores it in instance->physicsBody.
    // Null when the fixture does not exist or the instance is null.
    CPhysicsBody* BindBody(CInstance* instance, int32_t fixtureId, PhysicsVec2 offset);
    // Destroys the instance's body in this world and clears instance->physicsBody; false
    // when this world holds none for it.
    bool DestroyBody(CInstance* instance);
    int32_t BodyCount() const { return static_cast<int32_t>(bodies_.size()); }

    float pixelsToMetres;
    int32_t updateRate;
    PhysicsVec2 gravity{0.0f, 10.0f};
    int32_t iterations = 10;

private:
    std::vector<std::unique_ptr<CPhysicsBody>> bodies_;
};

// Destroys the instance's body in whichever world holds it (an instance that is freed
// must leave no body naming it); nothing without a body.
void PhysicsBody_Release(CInstance* instance);

// The room's physics world, or null (no room, or a room without physics).
CPhysicsWorld* PhysicsWorld_OfRoom(CRoom* room);

// A fresh fixture definition with a new id (the table owns it).
PhysicsFixtureDef* PhysicsFixture_Create();
// The definition with id, or null.
PhysicsFixtureDef* PhysicsFixture_Get(int32_t id);
// Frees the definition with id; false when there is none.
bool PhysicsFixture_Free(int32_t id);
// Number of live fixture definitions.
int32_t PhysicsFixture_Count();
