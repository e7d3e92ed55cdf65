// An instance's physics body: the object's physics shape turned into a fixture in the
// room's world, scaled from pixels to metres and by the instance's image scale.
#include <cmath>

#include "code/console.h"
#include "code/script_error.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "physics/physics_fixture.h"
#include "physics/physics_world.h"
#include "sprite/sprite.h"

// Deletes a fixture definition when the scope ends, whichever way it ends.
class FixtureScope {
public:
    FixtureScope() : def_(PhysicsFixture_Create()) {}
    ~FixtureScope() { PhysicsFixture_Delete(def_->id); }
    FixtureScope(const FixtureScope&) = delete;
    FixtureScope& operator=(const FixtureScope&) = delete;
    CPhysicsFixture* operator->() const { return def_; }
    CPhysicsFixture* get() const { return def_; }

private:
    CPhysicsFixture* def_;
};

// The shape's points, never more than the record holds.
static int32_t UsablePointCount(const CObjectKW* object) {
    const auto held = static_cast<int32_t>(object->physicsPoints.size());
    return object->physicsPointCount < held ? object->physicsPointCount : held;
}

void CInstance::CreatePhysicsBody(CRoom* room) {
    CreatePhysicsBodyInWorld(PhysicsWorld_OfRoom(room));
}

void CInstance::CreatePhysicsBodyInWorld(CPhysicsWorld* world) {
    if (object == nullptr || !object->physicsEnabled || Sprite_Get(spriteIndex) == nullptr ||
        world == nullptr)
        return;
    const int32_t count = UsablePointCount(object);
    if (count < 1) {
        OutputConsole_Printf("Physics data with no vertices found, ignoring\n");
        return;
    }
    // The shape is checked before any fixture exists, so a raised error leaves nothing behind.
    if (object->shape == 0) {
        if (count < 2) {
            Runtime_Error("Corrupt shape data for %s\n", object->GetName());
            return;
        }
        if (std::fabs(imageXScale - imageYScale) >= 0.0001f) {
            Runtime_Error(
                "Image scale for physics object using circle collision should not vary across axes: %s\n",
                object->GetName());
            return;
        }
    }
    const float scale = world->scale;
    const std::vector<PhysicsPoint>& points = object->physicsPoints;
    FixtureScope fixture;
    float offsetX = 0.0f, offsetY = 0.0f;
    if (object->shape == 0) {
        // A mirrored instance (both scales negative) keeps a circle of the same size.
        fixture->SetCircle(std::fabs(scale * points[1].x * imageXScale));
        offsetX = -points[0].x * imageXScale;
        offsetY = -points[0].y * imageXScale;
    } else if (object->shape == 1 || object->shape == 2) {
        fixture->SetPolygon();
        // A mirrored instance turns the outline round; keeping the winding order needs the
        // points in reverse.
        const bool mirrored = imageXScale * imageYScale < 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            const PhysicsPoint& p = points[static_cast<size_t>(mirrored ? count - 1 - i : i)];
            fixture->points.push_back(b2Vec2(scale * p.x * imageXScale, scale * p.y * imageYScale));
        }
    }
    fixture->linearDamping = object->linearDamping;
    fixture->angularDamping = object->angularDamping;
    fixture->def.isSensor = object->sensor;
    fixture->def.filter.groupIndex = static_cast<int16_t>(object->collisionGroup);
    fixture->def.density = object->density;
    fixture->def.restitution = object->restitution;
    fixture->def.friction = object->friction;
    fixture->awake = object->awake;
    fixture->kinematic = object->kinematic;
    world->CreateBodyForInstance(fixture.get(), this, offsetX, offsetY, true);
}

void CInstance::RecreatePhysicsBody(CRoom* room) {
    PhysicsBody_Release(this);
    if (object != nullptr && object->physicsEnabled) CreatePhysicsBodyInWorld(PhysicsWorld_OfRoom(room));
}
