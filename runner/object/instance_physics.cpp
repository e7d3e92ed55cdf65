// An instance's physics body: the object's physics shape turned into a fixture in the
// room's world, scaled from pixels to metres and by the instance's image scale.
#include <cmath>

#include "code/console.h"
#include "code/script_error.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "physics/physics_world.h"
#include "sprite/sprite.h"

// Frees a fixture definition when the scope ends, whichever way it ends.
class FixtureScope {
public:
    FixtureScope() : def_(PhysicsFixture_Create()) {}
    ~FixtureScope() { PhysicsFixture_Free(def_->id); }
    FixtureScope(const FixtureScope&) = delete;
    FixtureScope& operator=(const FixtureScope&) = delete;
    PhysicsFixtureDef* operator->() const { return def_; }
    int32_t id() const { return def_->id; }

private:
    PhysicsFixtureDef* def_;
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
    const float scale = world->pixelsToMetres;
    const std::vector<PhysicsPoint>& points = object->physicsPoints;
    FixtureScope fixture;
    PhysicsVec2 offset;
    if (object->shape == 0) {
        fixture->shape = PhysicsShapeKind::Circle;
        fixture->radius = scale * points[1].x * imageXScale;
        offset = PhysicsVec2{-points[0].x * imageXScale, -points[0].y * imageXScale};
    } else if (object->shape == 1 || object->shape == 2) {
        fixture->shape = PhysicsShapeKind::Polygon;
        // A mirrored instance turns the outline round; keeping the winding order needs the
        // points in reverse.
        const bool mirrored = imageXScale * imageYScale < 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            const PhysicsPoint& p = points[static_cast<size_t>(mirrored ? count - 1 - i : i)];
            fixture->points.push_back(PhysicsVec2{scale * p.x * imageXScale, scale * p.y * imageYScale});
        }
    }
    fixture->linearDamping = object->linearDamping;
    fixture->angularDamping = object->angularDamping;
    fixture->sensor = object->sensor;
    fixture->collisionGroup = object->collisionGroup;
    fixture->density = object->density;
    fixture->restitution = object->restitution;
    fixture->friction = object->friction;
    fixture->awake = object->awake;
    fixture->kinematic = object->kinematic;
    world->BindBody(this, fixture.id(), offset);
}

void CInstance::RecreatePhysicsBody(CRoom* room) {
    PhysicsBody_Release(this);
    if (object != nullptr && object->physicsEnabled) CreatePhysicsBodyInWorld(PhysicsWorld_OfRoom(room));
}
