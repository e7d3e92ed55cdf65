// The physics world of a room and the physics record of an instance: one rigid-body library
// world (metres, radians, seconds, y down as in rooms), the bodies that follow instances,
// and the step that replaces the ordinary motion phase in a room that has a world.
//
// Lengths in metres are room pixels times `scale`; image_angle is the body angle negated,
// in degrees. Every value handed to the library has been checked first (physics_checks.h):
// the library ends the process on bad input instead of reporting it.
//
// Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "physics/particle_system.h"
#include "physics/physics_contacts.h"

class CInstance;
struct CRoom;
class CPhysicsFixture;
class CPhysicsDebugRender;
class CPhysicsWorld;

// The physics record of one instance: its body and its fixtures by id.
struct CPhysicsObject {
    CPhysicsWorld* world = nullptr;
    CInstance* instance = nullptr;
    b2Body* body = nullptr;  // its user data is the instance
    float offsetX = 0.0f;    // pixels, the instance origin relative to the body origin
    float offsetY = 0.0f;    // (in the body frame; only object circle shapes have one)
    float previousX = 0.0f;  // metres, the body position before the latest step
    float previousY = 0.0f;
    int32_t category = -1;      // collision category slot, -1 for none
    int32_t nextFixtureId = 0;  // ids of one instance are never reused
    std::map<int32_t, b2Fixture*> fixtures;

    // Enters fixture under the next id and returns that id.
    int32_t AddFixture(b2Fixture* fixture);
    // Forgets the fixture in pending contacts and destroys it (the body stays); false when
    // no fixture has that id.
    bool RemoveFixture(int32_t id);
};

class CPhysicsWorld {
public:
    // A world with gravity (0, 10), 10 iterations, not paused, all categories free.
    CPhysicsWorld(float scale, int32_t updateSpeed);
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // A new world with this one's update speed, iterations, scale and gravity; nothing else.
    std::unique_ptr<CPhysicsWorld> Copy() const;
    // Gravity in metres per second squared, unscaled; any non-zero gravity wakes every
    // dynamic body. Non-finite components are refused (false).
    bool SetGravity(float gx, float gy);
    b2Vec2 Gravity() const { return world_->GetGravity(); }

    // Builds the instance's body (first binding) or adds a fixture to it; the fixture id or
    // -1 after an error. fromObject: the object-settings path (offset kept in the record).
    int32_t CreateBodyForInstance(CPhysicsFixture* fixture, CInstance* instance, float xOffset, float yOffset,
                                  bool fromObject);
    // Destroys the record's body (joints through the joint table first), deletes the record
    // and clears the instance's link.
    void FreeObject(CPhysicsObject* record);
    // The collision category slot of an object (-1: no collision events, or no slot left).
    int32_t AssignCollisionCategory(int32_t objectIndex);
    // Rewrites the filters of every fixture whose instance has a category.
    void RefilterAll();
    // The same for the fixtures of one body.
    void Refilter(CPhysicsObject& record);
    // Clears a fixture from the pending contacts, the one being run included (before it is
    // destroyed).
    void ForgetFixture(const b2Fixture* fixture);

    // Contact queries for the collision event being run; see physics_contacts.h.
    int32_t GetContactPointCount(const CInstance* instance) const;
    bool GetContactPoint(const CInstance* instance, int32_t index, float* x, float* y) const;
    bool GetContactNormal(const CInstance* instance, int32_t index, float* x, float* y) const;

    // Runs the gathered contacts as collision events and empties the stack.
    void ReplayContacts();

    b2World* World() { return world_.get(); }
    const b2World* World() const { return world_.get(); }
    int32_t ObjectCount() const { return static_cast<int32_t>(records_.size()); }
    CPhysicsDebugRender* DebugRender() { return debugRender_.get(); }

    // ---- Liquid particles (physics_particle_groups.cpp) -------------------------------
    // Enters group into the first empty slot of the group table (growing it to
    // (n x 3 + 3) / 2 slots when full): its index.
    int32_t AddParticleGroup(CParticleGroup* group);
    // The group at a valid index (in range, slot not empty), else null.
    CParticleGroup* ParticleGroupAt(int32_t index) const;
    // Empties the slot of group (when it has one).
    void ForgetParticleGroup(const CParticleGroup* group);
    int32_t ParticleGroupCount() const { return static_cast<int32_t>(groups.size()); }

    CParticleSystem particles;
    ParticleGroupDef groupDef;                    // the group being defined
    std::unique_ptr<ParticleShape> groupShape;    // its pending shape, or none
    std::vector<CParticleGroup*> groups;          // slots; null when empty

    PhysicsContactStack contacts;
    const PhysicsContact* reportedContact = nullptr;
    int32_t updateSpeed;
    int32_t iterations = 10;
    float scale;
    bool paused = false;
    PhysicsCollisionCategory categories[kPhysicsCategoryCount];

private:
    friend void PhysicsWorldUpdate(CPhysicsWorld* world, int32_t gameSpeed, bool anyInstanceOnPath);
    CPhysicsObject* NewRecord(CInstance* instance, b2Body* body);
    void Synchronise();
    void WriteBack();

    std::unique_ptr<b2World> world_;
    std::unique_ptr<CRunnerContactListener> contactListener_;
    // The categories as they stood when every body's fixtures were last refiltered.
    PhysicsCollisionCategory refilteredCategories_[kPhysicsCategoryCount];
    std::unique_ptr<CRunnerContactFilter> contactFilter_;
    std::unique_ptr<CPhysicsDebugRender> debugRender_;
    std::map<CPhysicsObject*, std::unique_ptr<CPhysicsObject>> records_;
};

// One physics step of the room's world (see physics_world.cpp); nothing when gameSpeed <= 0.
void PhysicsWorldUpdate(CPhysicsWorld* world, int32_t gameSpeed, bool anyInstanceOnPath);

// Releases the instance's physics record (joints, body, fixtures) in whichever world holds
// it and clears the link; nothing without one.
void Instance_FreePhysics(CInstance* instance);
// The same, kept under the name instances already call.
inline void PhysicsBody_Release(CInstance* instance) {
    Instance_FreePhysics(instance);
}

// Setters of the physics variables; each wakes the body at the end. Metres and degrees.
void Instance_SetPhysicsLinearVelocity(CPhysicsObject* record, float vx, float vy);
void Instance_SetPhysicsAngularVelocity(CPhysicsObject* record, float degreesPerSecond);
void Instance_SetPhysicsPosition(CPhysicsObject* record, float x, float y);
void Instance_SetPhysicsRotation(CPhysicsObject* record, float degrees);

// The room's physics world, or null (no room, or a room without physics).
CPhysicsWorld* PhysicsWorld_OfRoom(CRoom* room);
// The current room's physics world, or null.
CPhysicsWorld* PhysicsWorld_Current();

// Steps per second as the physics step and variables see it: the game time source's rate in
// the newer timing model, else the current room's speed (0 without a room).
int32_t PhysicsWorld_GameSpeed();

// A hash of every body's position, angle and velocities, bit for bit (determinism checks).
uint64_t PhysicsWorld_Hash(const CPhysicsWorld* world);
