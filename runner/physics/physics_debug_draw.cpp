/*
 * Turns Box2D geometry in metres into lines, triangles and ellipses in room pixels, dividing by
 * the world's scale, which is metres per pixel. A world is drawn by callback:
 * PhysicsDebug_DrawWorld sets the flags, the library walks its own bodies and calls the Draw
 * overrides, and these set the colour before each shape. PhysicsDebug_DrawInstance instead walks
 * one body's fixture and joint lists itself and leaves the colour alone. Both paths ask for the
 * target at call time, so a newly installed one takes effect at the next call.
 */
#include "physics/physics_debug_draw.h"

#include <cmath>

#include "object/instance.h"
#include "physics/physics_draw_target.h"
#include "physics/physics_joint.h"
#include "physics/physics_world.h"

namespace {

// World length, so its size on screen follows the scale: at 0.1 metres per pixel an axis is 4
// pixels long.
constexpr float kAxisLength = 0.4f;  // metres
// Added after the division by scale, so a revolute joint's cross is 4 pixels wide at any scale.
constexpr float kCrossHalf = 2.0f;   // pixels

// Truncates rather than rounds: 0.5 gives 128, 0.9 gives 230 (from 230.4). The mask keeps a
// component from spilling into its neighbour once PhysicsDebug_Colour shifts it.
uint32_t ByteOf(float component) {
    return static_cast<uint32_t>(static_cast<int32_t>(component * 256.0f)) & 0xFFu;
}

}  // namespace

// Alpha is dropped. For example (0.5, 0.9, 0.5) becomes 0x80E680.
uint32_t PhysicsDebug_Colour(const b2Color& c) {
    return ByteOf(c.r) | ByteOf(c.g) << 8 | ByteOf(c.b) << 16;
}

// Bits are mapped one at a time because the two numberings differ from the third bit on: script
// flags 12 (centres of mass and boxes) become 0x10 | 0x04 = 0x14.
uint32_t PhysicsDebug_LibraryFlags(int32_t flags) {
    uint32_t out = 0;
    if ((flags & 1) != 0) out |= b2Draw::e_shapeBit;
    if ((flags & 2) != 0) out |= b2Draw::e_jointBit;
    if ((flags & 4) != 0) out |= b2Draw::e_centerOfMassBit;
    if ((flags & 8) != 0) out |= b2Draw::e_aabbBit;
    if ((flags & 64) != 0) out |= b2Draw::e_pairBit;
    return out;
}

// ---- The library's drawer ---------------------------------------------------------------

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
    PhysicsDrawTarget& t = PhysicsDraw_Target();
    t.SetColour(PhysicsDebug_Colour(colour));
    const float s = world_->scale;
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2& a = v[i];
        // The modulo closes the outline: with 4 vertices the last line runs from v[3] back to
        // v[0].
        const b2Vec2& b = v[(i + 1) % count];
        t.Line(a.x / s, a.y / s, b.x / s, b.y / s);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
    PhysicsDrawTarget& t = PhysicsDraw_Target();
    t.SetColour(PhysicsDebug_Colour(colour));
    if (count < 3) return;
    const float s = world_->scale;
    // A fan around v[0], which covers the shape exactly because library polygons are convex. Five
    // vertices give three triangles: 0-1-2, 0-2-3 and 0-3-4.
    for (int32 i = 1; i + 1 < count; ++i)
        t.Triangle(v[0].x / s, v[0].y / s, v[i].x / s, v[i].y / s, v[i + 1].x / s, v[i + 1].y / s);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float radius, const b2Color& colour) {
    PhysicsDrawTarget& t = PhysicsDraw_Target();
    t.SetColour(PhysicsDebug_Colour(colour));
    const float s = world_->scale;
    t.Ellipse((c.x - radius) / s, (c.y - radius) / s, (c.x + radius) / s, (c.y + radius) / s, true);
}

// The axis parameter is left unnamed and unused, so a filled circle does not show its body's
// rotation.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float radius, const b2Vec2&,
                                          const b2Color& colour) {
    PhysicsDrawTarget& t = PhysicsDraw_Target();
    t.SetColour(PhysicsDebug_Colour(colour));
    const float s = world_->scale;
    t.Ellipse((c.x - radius) / s, (c.y - radius) / s, (c.x + radius) / s, (c.y + radius) / s, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
    PhysicsDrawTarget& t = PhysicsDraw_Target();
    t.SetColour(PhysicsDebug_Colour(colour));
    const float s = world_->scale;
    t.Line(p1.x / s, p1.y / s, p2.x / s, p2.y / s);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
    PhysicsDrawTarget& t = PhysicsDraw_Target();
    const float s = world_->scale;
    const b2Vec2 p = xf.p;
    // The axes are the columns of the rotation matrix: (c, s) and (-s, c), which are (1, 0) and
    // (0, 1) for an unrotated body.
    const b2Vec2 xAxis = p + kAxisLength * b2Vec2(xf.q.c, xf.q.s);
    const b2Vec2 yAxis = p + kAxisLength * b2Vec2(-xf.q.s, xf.q.c);
    // Colours are 0xBBGGRR, so the x axis is red and the y axis below is blue.
    t.SetColour(0x0000FF);
    t.Line(p.x / s, p.y / s, xAxis.x / s, xAxis.y / s);
    t.SetColour(0xFF0000);
    t.Line(p.x / s, p.y / s, yAxis.x / s, yAxis.y / s);
}

void PhysicsDebug_DrawWorld(CPhysicsWorld* world, int32_t scriptFlags) {
    CPhysicsDebugRender* render = world->DebugRender();
    render->SetFlags(PhysicsDebug_LibraryFlags(scriptFlags));
    // Script flags with no library counterpart come out as 0, and the walk over the world is then
    // skipped.
    if (render->GetFlags() != 0) world->World()->DebugDraw();
    // The library reads the flags from its drawer on every DebugDraw, so clearing them keeps one
    // call's choice from leaking into the next.
    render->SetFlags(0);
}

// ---- One instance's body ----------------------------------------------------------------

namespace {

void DrawFixture(PhysicsDrawTarget& t, const b2Body* body, const b2Fixture* f, float s) {
    const b2Vec2 p = body->GetPosition();
    if (f->GetType() == b2Shape::e_circle) {
        const float r = f->GetShape()->m_radius;
        t.Ellipse((p.x - r) / s, (p.y - r) / s, (p.x + r) / s, (p.y + r) / s, true);
        return;
    }
    // Edges and chains draw nothing here; past this point the cast to a polygon holds.
    if (f->GetType() != b2Shape::e_polygon) return;
    const auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
    const b2Transform& xf = body->GetTransform();
    for (int32 i = 0; i < poly->m_count; ++i) {
        // Vertices are stored relative to the body, so each is rotated and moved into the world
        // before scaling.
        const b2Vec2 a = b2Mul(xf, poly->m_vertices[i]);
        const b2Vec2 b = b2Mul(xf, poly->m_vertices[(i + 1) % poly->m_count]);
        t.Line(a.x / s, a.y / s, b.x / s, b.y / s);
    }
}

void DrawJoint(PhysicsDrawTarget& t, const b2Body* body, const b2Joint* joint, float s) {
    const CPhysicsJoint* record = PhysicsJoint_FindByLibraryJoint(joint);
    // The record supplies the kind that picks the drawing; a library joint without one is not
    // drawn.
    if (record == nullptr) return;
    const b2Vec2 a = joint->GetAnchorA();
    const b2Vec2 b = joint->GetAnchorB();
    const float ax = a.x / s, ay = a.y / s;
    switch (record->kind) {
        case PhysicsJointKind::Revolute:
            t.Line(ax - kCrossHalf, ay - kCrossHalf, ax + kCrossHalf, ay + kCrossHalf);
            t.Line(ax - kCrossHalf, ay + kCrossHalf, ax + kCrossHalf, ay - kCrossHalf);
            break;
        case PhysicsJointKind::Prismatic:
            // Runs from the joint's first anchor to the position of the body being drawn, so the
            // two ends of one joint can give different lines.
            t.Line(ax, ay, body->GetPosition().x / s, body->GetPosition().y / s);
            break;
        case PhysicsJointKind::Distance:
            t.Line(ax, ay, b.x / s, b.y / s);
            break;
        case PhysicsJointKind::Pulley: {
            const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
            const b2Vec2 ga = pulley->GetGroundAnchorA(), gb = pulley->GetGroundAnchorB();
            // The joint is in the lists of both its bodies. Each draws its own rope, from its
            // anchor to its own ground anchor, and both draw the line joining the ground anchors.
            const bool first = const_cast<b2Joint*>(joint)->GetBodyA() == body;
            const b2Vec2 own = first ? a : b, ground = first ? ga : gb;
            t.Line(own.x / s, own.y / s, ground.x / s, ground.y / s);
            t.Line(ga.x / s, ga.y / s, gb.x / s, gb.y / s);
            break;
        }
        default:
            break;
    }
}

}  // namespace

void PhysicsDebug_DrawInstance(CPhysicsWorld* world, CInstance* instance) {
    if (instance == nullptr || instance->physicsBody == nullptr) return;
    const b2Body* body = instance->physicsBody->body;
    PhysicsDrawTarget& t = PhysicsDraw_Target();
    const float s = world->scale;
    for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        DrawFixture(t, body, f, s);
    // A joint between two instances is reached from either body, so drawing both instances draws
    // it twice.
    for (const b2JointEdge* e = body->GetJointList(); e != nullptr; e = e->next)
        DrawJoint(t, body, e->joint, s);
}
