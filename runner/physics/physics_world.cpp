/*
 * Runs a room's Box2D world and keeps instances and bodies in step. PhysicsWorldUpdate first moves
 * instances along paths, then notes body positions, steps the library and the particles, copies
 * the results back to the instances and finally replays the contacts gathered during the steps as
 * events. A CPhysicsObject record links an instance to its body; the world owns the records and
 * instances only point at them. The contact queries answer from reportedContact, which is set
 * while a replayed contact's events run.
 */
#include "physics/physics_world.h"

#include <cmath>
#include <cstring>

#include "debug/profiler.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/instance_motion.h"
#include "option/header.h"
#include "platform/prefetch.h"
#include "physics/physics_checks.h"
#include "physics/physics_debug_draw.h"
#include "physics/physics_joint.h"
#include "room/room.h"
#include "room/room_state.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr int32_t kEventOther = 7;
constexpr int32_t kOtherEndOfPath = 8;

// The body's user data holds the instance pointer; callers check for null.
CInstance* InstanceOf(const b2Body* body) {
    return reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

// Moves a non-dynamic body to its instance after the instance followed its path.
void FollowPath(CPhysicsWorld* world, CInstance* instance) {
    CPhysicsObject* record = instance->physicsBody;
    if (record == nullptr || record->body->GetType() == b2_dynamicBody) return;
    // Instance positions are pixels and scale is metres per pixel, so x 50 at scale 0.1 puts the
    // body at 5 m.
    const b2Vec2 p(instance->x * world->scale, instance->y * world->scale);
    if (!Physics_VecOk(p)) return;
    record->body->SetTransform(p, record->body->GetAngle());
    record->body->SetAwake(true);
}

}  // namespace

CPhysicsWorld::CPhysicsWorld(float worldScale, int32_t speed)
    : updateSpeed(speed),
      scale(worldScale),
      world_(std::make_unique<b2World>(b2Vec2(0.0f, 10.0f))),
      contactListener_(std::make_unique<CRunnerContactListener>(this)),
      contactFilter_(std::make_unique<CRunnerContactFilter>()),
      debugRender_(std::make_unique<CPhysicsDebugRender>(this)) {
    // Forces last for the whole update, however many library steps it makes.
    world_->SetAutoClearForces(false);
    world_->SetContactListener(contactListener_.get());
    world_->SetContactFilter(contactFilter_.get());
    world_->SetDebugDraw(debugRender_.get());
    // Clears the group's slot when the particle system destroys it, so that ParticleGroupAt cannot
    // return a freed group.
    particles.onGroupDestroyed = [this](CParticleGroup* group) { ForgetParticleGroup(group); };
}

CPhysicsWorld::~CPhysicsWorld() {
    // The listener is taken off first, so that the teardown below reports nothing into the contact
    // records.
    world_->SetContactListener(nullptr);
    contacts.Clear();
    // Instances outlive their room's world (persistent ones are carried on): none may keep
    // naming a record of this world once it is gone.
    for (auto& [raw, record] : records_)
        if (record->instance != nullptr && record->instance->physicsBody == raw)
            record->instance->physicsBody = nullptr;
    records_.clear();
    // Drops only the table entries, which hold plain pointers to library joints. The joints
    // themselves are freed with the b2World just after.
    PhysicsJoint_DeleteWorld(this);
    world_.reset();
}

// Carries over the settings only: scale, update speed, iterations and gravity. Bodies, joints and
// particles stay with the source world.
std::unique_ptr<CPhysicsWorld> CPhysicsWorld::Copy() const {
    auto copy = std::make_unique<CPhysicsWorld>(scale, updateSpeed);
    copy->iterations = iterations;
    copy->SetGravity(Gravity().x, Gravity().y);
    return copy;
}

bool CPhysicsWorld::SetGravity(float gx, float gy) {
    if (!Physics_ValueOk(gx) || !Physics_ValueOk(gy)) return false;
    world_->SetGravity(b2Vec2(gx, gy));
    if (gx == 0.0f && gy == 0.0f) return true;
    // Sleeping bodies are not simulated and would hang still under the new gravity, so dynamic
    // ones are woken. Zero gravity returned earlier and wakes nothing.
    for (b2Body* body = world_->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
    return true;
}

CPhysicsObject* CPhysicsWorld::NewRecord(CInstance* instance, b2Body* body) {
    auto record = std::make_unique<CPhysicsObject>();
    record->world = this;
    record->instance = instance;
    record->body = body;
    // The previous position starts at the present one, so a new body shows no movement before its
    // first update.
    record->previousX = body->GetPosition().x;
    record->previousY = body->GetPosition().y;
    CPhysicsObject* raw = record.get();
    records_[raw] = std::move(record);
    instance->physicsBody = raw;
    return raw;
}

void CPhysicsWorld::FreeObject(CPhysicsObject* record) {
    const auto it = records_.find(record);
    if (it == records_.end()) return;
    // Order matters from here. DestroyBody would free attached joints without touching the joint
    // table, leaving records with dangling pointers, so joints go first. The contact records must
    // likewise drop the fixtures before these are freed.
    PhysicsJoint_DeleteBody(record->body);
    for (b2Fixture* f = record->body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        ForgetFixture(f);
    }
    world_->DestroyBody(record->body);
    // The instance is cleared only if it still names this record, as it may have been given
    // another one since.
    if (record->instance != nullptr && record->instance->physicsBody == record)
        record->instance->physicsBody = nullptr;
    records_.erase(it);
}

void CPhysicsWorld::ForgetFixture(const b2Fixture* fixture) {
    contacts.Forget(fixture);
}

// Step 4 of the update: bodies of deleted instances go; the others note where they were.
void CPhysicsWorld::Synchronise() {
    for (b2Body* body = world_->GetBodyList(); body != nullptr;) {
        // Taken before FreeObject can destroy this body.
        b2Body* next = body->GetNext();
        CInstance* instance = InstanceOf(body);
        if (instance != nullptr && instance->physicsBody != nullptr) {
            CPhysicsObject* record = instance->physicsBody;
            if ((instance->instanceFlags & INSTANCE_FLAG_DELETED) != 0) {
                FreeObject(record);
            } else {
                record->previousX = body->GetPosition().x;
                record->previousY = body->GetPosition().y;
            }
        }
        body = next;
    }
}

// Step 7: instances take their bodies' places and angles.
void CPhysicsWorld::WriteBack() {
    for (b2Body* body = world_->GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        if (instance == nullptr || instance->physicsBody == nullptr) continue;
        const CPhysicsObject* record = instance->physicsBody;
        const float a = body->GetAngle();
        float ox = 0.0f, oy = 0.0f;
        // The offset turns with the body: (10, 0) at a quarter turn becomes (0, 10). Without an
        // offset the sine and cosine are skipped.
        if (record->offsetX != 0.0f || record->offsetY != 0.0f) {
            const float c = std::cos(a), s = std::sin(a);
            ox = record->offsetX * c - record->offsetY * s;
            oy = record->offsetY * c + record->offsetX * s;
        }
        const b2Vec2 p = body->GetPosition();
        instance->SetPosition(p.x / scale + ox, p.y / scale + oy);
        // The sign flips because body angles grow clockwise on a y-down screen and image angles
        // counterclockwise: 1.5708 radians becomes -90 degrees.
        instance->SetImageAngle(-a * 180.0f / kPi);
        instance->instanceFlags |= INSTANCE_FLAG_BBOX_STALE;
        instance->MarkCollisionDirty();
    }
}

void PhysicsWorldUpdate(CPhysicsWorld* world, int32_t gameSpeed, bool anyInstanceOnPath) {
    ProfilerScope profile(PROFILER_KIND_REGION, PROFILE_PhysicsWorldUpdate);
    if (world == nullptr || gameSpeed <= 0) return;
    if (anyInstanceOnPath && g_CurrentRoom != nullptr) {
        for (CInstance* instance = g_CurrentRoom->activeList.first; instance != nullptr;) {
            CInstance* next = instance->next;
            if (instance->pathTimeLine != nullptr) {
                if (Instance_AdvancePath(instance))
                    Instance_PerformEvent(instance, instance, kEventOther, kOtherEndOfPath);
                FollowPath(world, instance);
            }
            instance = next;
        }
    }
    // The check comes after the path loop, so in a paused world instances still advance on their
    // paths and their non-dynamic bodies follow.
    if (world->paused) return;
    world->Synchronise();
    // The number of library steps per game frame, possibly with a fraction. At update speed 60 and
    // game speed 40 it is 1.5: one step of 1/60 s and one of half that, together 1/40 s. An update
    // speed of 0 gives no steps at all.
    float remaining = static_cast<float>(world->updateSpeed) / static_cast<float>(gameSpeed);
    const float dt = 1.0f / static_cast<float>(world->updateSpeed);
    for (bool first = true; remaining > 0.0f; first = false) {
        const float step = remaining > 1.0f ? dt : remaining * dt;
        // Each step reports its contacts again, into the same records.
        if (!first) world->contacts.ExpectRepeats(PhysicsRepeats::kAny);
        world->world_->Step(step, world->iterations, world->iterations);
        world->particles.Step(world->world_.get(), step, world->Gravity());
        remaining -= 1.0f;
    }
    // Automatic clearing is off, so without this call forces would carry over into the next
    // update.
    world->world_->ClearForces();
    // Instances are placed before the contacts are replayed, so event handlers see the positions
    // after the step.
    world->WriteBack();
    world->ReplayContacts();
}

namespace {

// A record is replayed while both its fixtures are there; its bodies are then live (a body
// goes only after its fixtures are cleared from the records).
bool StillReplayed(const PhysicsContact& r) {
    return r.fixtureA != nullptr && r.fixtureB != nullptr;
}

// A replayed record reads the bodies' instance pointers first, then the instances' flags
// and object indices. These ask for those lines some records ahead, as each record
// otherwise waits on both in turn.
void ReadAheadBodies(const PhysicsContact& r) {
    // The bodies of a cleared record may already be freed, so their pointers must not be followed
    // even for a prefetch.
    if (!StillReplayed(r)) return;
    Prefetch_Line(&r.bodyA->GetUserData());
    Prefetch_Line(&r.bodyB->GetUserData());
}

void ReadAheadInstances(const PhysicsContact& r) {
    if (!StillReplayed(r)) return;
    for (const b2Body* body : {r.bodyA, r.bodyB})
        if (const CInstance* instance = InstanceOf(body)) {
            Prefetch_Line(&instance->instanceFlags);
            Prefetch_Line(&instance->objectIndex);
        }
}

}  // namespace

void CPhysicsWorld::ReplayContacts() {
    // Bodies are asked for earlier because finding an instance means reading its body. With the
    // top at 20, the bodies of record 12 and the instances of record 16 are fetched.
    constexpr int32_t kBodiesAhead = 8, kInstancesAhead = 4;
    // Records are run in place from the top; handlers add none, and a fixture they remove is
    // cleared from every record, this one included.
    while (contacts.Count() > 0) {
        const int32_t top = contacts.Count() - 1;
        if (top >= kBodiesAhead) ReadAheadBodies(contacts.At(top - kBodiesAhead));
        if (top >= kInstancesAhead) ReadAheadInstances(contacts.At(top - kInstancesAhead));
        const PhysicsContact& r = contacts.Top();
        // The destructor runs on each way out of the pass, the continue statements included. Every
        // pass therefore removes one record, which is what ends the loop, and no reported contact
        // is left behind.
        struct Drop {
            CPhysicsWorld* world;
            ~Drop() {
                world->reportedContact = nullptr;
                world->contacts.DropTop();
            }
        } drop{this};
        if (!StillReplayed(r)) continue;
        CInstance* a = InstanceOf(r.bodyA);
        CInstance* b = InstanceOf(r.bodyB);
        if (a == nullptr || b == nullptr) continue;
        constexpr uint32_t kGone = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_PENDING;
        // If either instance is deleted or about to be, neither gets its event.
        if (((a->instanceFlags | b->instanceFlags) & kGone) != 0) continue;
        reportedContact = &r;
        // Both indices are read before the first event, whose handler could change an instance's
        // object.
        const int32_t objectA = a->objectIndex, objectB = b->objectIndex;
        Instance_PerformEvent(a, b, 4, objectB);
        Instance_PerformEvent(b, a, 4, objectA);
    }
}

// ---- Contact queries ------------------------------------------------------------------

namespace {

// Whether the reported contact concerns instance.
bool Concerns(const PhysicsContact* r, const CInstance* instance) {
    // Fixtures are tested before bodies, because a handler may have removed one side, whose body
    // pointer must then not be followed.
    if (r == nullptr || instance == nullptr) return false;
    return (r->fixtureA != nullptr && InstanceOf(r->bodyA) == instance) ||
           (r->fixtureB != nullptr && InstanceOf(r->bodyB) == instance);
}

// The manifold that holds point index and the point's place in it; false when beyond.
bool FindPoint(const PhysicsContact* r, int32_t index, int32_t* manifold, int32_t* point) {
    // Numbers the points of all manifolds in one run. With manifolds of 2 and 1 points, index 2
    // becomes point 0 of manifold 1, and index 3 is not found. The outputs are left alone on
    // failure.
    if (index < 0) return false;
    for (int32_t m = 0; m < r->manifoldCount; ++m) {
        if (index < r->Manifold(m).pointCount) {
            *manifold = m;
            *point = index;
            return true;
        }
        index -= r->Manifold(m).pointCount;
    }
    return false;
}

}  // namespace

int32_t CPhysicsWorld::GetContactPointCount(const CInstance* instance) const {
    // Outside a replayed contact's events reportedContact is null, so the count is 0.
    if (!Concerns(reportedContact, instance)) return 0;
    int32_t n = 0;
    for (int32_t m = 0; m < reportedContact->manifoldCount; ++m)
        n += reportedContact->Manifold(m).pointCount;
    return n;
}

bool CPhysicsWorld::GetContactPoint(const CInstance* instance, int32_t index, float* x, float* y) const {
    int32_t m = 0, p = 0;
    if (!Concerns(reportedContact, instance) || !FindPoint(reportedContact, index, &m, &p)) return false;
    *x = reportedContact->Manifold(m).points[p].x / scale;
    *y = reportedContact->Manifold(m).points[p].y / scale;
    return true;
}

bool CPhysicsWorld::GetContactNormal(const CInstance* instance, int32_t index, float* x, float* y) const {
    int32_t m = 0, p = 0;
    // A normal belongs to a whole manifold, so points of the same manifold give the same one. It
    // is a direction and is not divided by scale.
    if (!Concerns(reportedContact, instance) || !FindPoint(reportedContact, index, &m, &p)) return false;
    *x = reportedContact->Manifold(m).normal.x;
    *y = reportedContact->Manifold(m).normal.y;
    return true;
}

// ---- Instances --------------------------------------------------------------------------

void Instance_FreePhysics(CInstance* instance) {
    if (instance == nullptr || instance->physicsBody == nullptr) return;
    CPhysicsObject* record = instance->physicsBody;
    // This frees the record, so only the instance may be touched afterwards.
    if (record->world != nullptr) record->world->FreeObject(record);
    instance->physicsBody = nullptr;
}

void Instance_SetPhysicsLinearVelocity(CPhysicsObject* record, float vx, float vy) {
    b2Body* body = record->body;
    if (!Physics_ValueOk(vx) || !Physics_ValueOk(vy)) return;
    // The library gives static bodies no velocity, so a static body becomes kinematic once asked
    // to move. A zero velocity leaves it static.
    if ((vx != 0.0f || vy != 0.0f) && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(vx, vy));
    body->SetAwake(true);
}

void Instance_SetPhysicsAngularVelocity(CPhysicsObject* record, float degreesPerSecond) {
    b2Body* body = record->body;
    if (!Physics_ValueOk(degreesPerSecond)) return;
    // Unlike a linear velocity, this does not turn a static body kinematic. 180 degrees per second
    // becomes about 3.1416 radians.
    if (body->GetType() != b2_staticBody) body->SetAngularVelocity(degreesPerSecond * kPi / 180.0f);
    body->SetAwake(true);
}

void Instance_SetPhysicsPosition(CPhysicsObject* record, float x, float y) {
    if (!Physics_ValueOk(x) || !Physics_ValueOk(y)) return;
    // The position is in metres and is not scaled here; the angle is kept.
    record->body->SetTransform(b2Vec2(x, y), record->body->GetAngle());
    record->body->SetAwake(true);
}

void Instance_SetPhysicsRotation(CPhysicsObject* record, float degrees) {
    if (!Physics_ValueOk(degrees)) return;
    // Degrees are taken in the body's own direction, without the sign flip WriteBack makes for
    // image angles.
    record->body->SetTransform(record->body->GetPosition(), degrees * kPi / 180.0f);
    record->body->SetAwake(true);
}

CPhysicsWorld* PhysicsWorld_OfRoom(CRoom* room) {
    return room != nullptr ? room->physicsWorld.get() : nullptr;
}

CPhysicsWorld* PhysicsWorld_Current() {
    return PhysicsWorld_OfRoom(g_CurrentRoom);
}

int32_t PhysicsWorld_GameSpeed() {
    if (Header_IsNewerRuntime()) return Room_TruncateToInt32(static_cast<float>(Room_GameFrameRate()));
    // Without a room the speed is 0, a value for which PhysicsWorldUpdate does nothing.
    return g_CurrentRoom != nullptr ? g_CurrentRoom->speed : 0;
}

uint64_t PhysicsWorld_Hash(const CPhysicsWorld* world) {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](float v) {
        // Hashes exact bit patterns, so 0 and -0 differ. Shifts take the bytes from the lowest up,
        // whatever the machine's byte order.
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) h = (h ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
    };
    // Each value is mixed into the running hash, so the order of the body list counts too. Joints,
    // contacts and particles are not covered.
    for (const b2Body* b = world->World()->GetBodyList(); b != nullptr; b = b->GetNext()) {
        mix(b->GetPosition().x), mix(b->GetPosition().y), mix(b->GetAngle());
        mix(b->GetLinearVelocity().x), mix(b->GetLinearVelocity().y), mix(b->GetAngularVelocity());
    }
    return h;
}
