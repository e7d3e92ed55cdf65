#include "physics/physics_world.h"

#include <algorithm>
#include <map>

#include "object/instance.h"
#include "room/room.h"

// Fixture definitions by id; ids count up and are never reused within a run.
static std::map<int32_t, std::unique_ptr<PhysicsFixtureDef>> g_fixtures;
static int32_t g_nextFixtureId = 0;

PhysicsFixtureDef* PhysicsFixture_Create() {
    auto def = std::make_unique<PhysicsFixtureDef>();
    def->id = g_nextFixtureId++;
    PhysicsFixtureDef* raw = def.get();
    g_fixtures[raw->id] = std::move(def);
    return raw;
}

PhysicsFixtureDef* PhysicsFixture_Get(int32_t id) {
    const auto it = g_fixtures.find(id);
    return it == g_fixtures.end() ? nullptr : it->second.get();
}

bool PhysicsFixture_Free(int32_t id) {
    return g_fixtures.erase(id) > 0;
}

int32_t PhysicsFixture_Count() {
    return static_cast<int32_t>(g_fixtures.size());
}

CPhysicsWorld::CPhysicsWorld(float scale, int32_t rate) : pixelsToMetres(scale), updateRate(rate) {}

CPhysicsWorld::~CPhysicsWorld() {
    // Instances outlive their room's world (persistent ones are carried on): none may keep
    // naming a body of this world once it is gone.
    for (const auto& body : bodies_)
        if (body->instance != nullptr && body->instance->physicsBody == body.get())
            body->instance->physicsBody = nullptr;
}

std::unique_ptr<CPhysicsWorld> CPhysicsWorld::Copy() const {
    auto copy = std::make_unique<CPhysicsWorld>(pixelsToMetres, updateRate);
    copy->gravity = gravity;
    copy->iterations = iterations;
    return copy;
}

void CPhysicsWorld::SetGravity(float gx, float gy) {
    gravity = PhysicsVec2{gx, gy};
}

CPhysicsBody* CPhysicsWorld::BindBody(CInstance* instance, int32_t fixtureId, PhysicsVec2 offset) {
    const PhysicsFixtureDef* def = PhysicsFixture_Get(fixtureId);
    if (instance == nullptr || def == nullptr) return nullptr;
    DestroyBody(instance);
    auto body = std::make_unique<CPhysicsBody>();
    body->world = this;
    body->instance = instance;
    body->fixture = *def;
    body->offset = offset;
    instance->physicsBody = body.get();
    bodies_.push_back(std::move(body));
    return instance->physicsBody;
}

bool CPhysicsWorld::DestroyBody(CInstance* instance) {
    if (instance == nullptr) return false;
    const auto it = std::find_if(bodies_.begin(), bodies_.end(),
                                 [instance](const auto& body) { return body->instance == instance; });
    if (it == bodies_.end()) return false;
    if (instance->physicsBody == it->get()) instance->physicsBody = nullptr;
    bodies_.erase(it);
    return true;
}

CPhysicsWorld* PhysicsWorld_OfRoom(CRoom* room) {
    return room != nullptr ? room->physicsWorld.get() : nullptr;
}

void PhysicsBody_Release(CInstance* instance) {
    if (instance == nullptr || instance->physicsBody == nullptr) return;
    CPhysicsWorld* world = instance->physicsBody->world;
    if (world == nullptr || !world->DestroyBody(instance)) instance->physicsBody = nullptr;
}
