// Debug drawing of the physics state: the library's own drawing of a whole world through
// CPhysicsDebugRender, and an instance's fixtures and joints drawn without its help. Both
// convert metres to room pixels and draw through PhysicsDraw_Target().
//
// Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CInstance;
class CPhysicsWorld;

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : world_(world) {}
    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis,
                         const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& xf) override;
    // Points are not part of the engine's drawing: nothing is drawn.
    void DrawPoint(const b2Vec2&, float, const b2Color&) override {}

private:
    CPhysicsWorld* world_;
};

// A library colour as the engine's: each component's byte is int(c x 256), low 8 bits,
// red in the low byte.
uint32_t PhysicsDebug_Colour(const b2Color& colour);
// The script's debug flags as the library's (1 shapes, 2 joints, 4 centres of mass,
// 8 bounding boxes, 64 broad-phase pairs; every other bit nothing).
uint32_t PhysicsDebug_LibraryFlags(int32_t scriptFlags);
// The library draws the world with those flags; its flags are 0 again afterwards.
void PhysicsDebug_DrawWorld(CPhysicsWorld* world, int32_t scriptFlags);
// The instance's fixtures and joints in the current draw colour; nothing without a body.
void PhysicsDebug_DrawInstance(CPhysicsWorld* world, CInstance* instance);
