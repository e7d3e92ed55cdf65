// Fixture definitions: a shape in metres plus material settings, made by scripts outside any
// room, kept by id in a process-wide table and copied into library fixtures when bound.
//
// Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

class CInstance;

class CPhysicsFixture {
public:
    CPhysicsFixture();
    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    // Shape setters (metres). Each drops the previous shape and point list. False (and no
    // shape) when the sizes are not finite and positive or the edge has no length.
    bool SetCircle(float radius);
    bool SetBox(float halfWidth, float halfHeight);
    bool SetEdge(b2Vec2 a, b2Vec2 b);
    void SetPolygon();
    void SetChain(bool loop);

    // Adds a vertex to a polygon or chain outline; see physics_fixture.cpp.
    bool AddPoint(float x, float y);
    // Turns the point list into the library shape before a binding; errors name instance's
    // object.
    void FinalizeShape(CInstance* instance);
    // Whether the definition holds a shape the library accepts (a point list only once
    // FinalizeShape made it one).
    bool HasShape() const { return shape_ != nullptr && shapeReady_; }
    // The kind of shape set (also while its point list is being collected).
    bool IsShape(b2Shape::Type type) const { return shape_ != nullptr && shape_->GetType() == type; }
    b2Shape* Shape() { return shape_.get(); }
    // Moves the shape's vertices (or centre) by v.
    void MoveShape(b2Vec2 v);

    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool awake = true;
    bool kinematic = false;
    bool chainLoop = false;
    int32_t id = 0;
    b2FixtureDef def;  // friction 0.2, restitution 0, density 0, no sensor, group 0
    std::vector<b2Vec2> points;
    bool hasPointList = false;  // a polygon or chain outline is being collected

private:
    void DropShape();
    std::unique_ptr<b2Shape> shape_;
    bool shapeReady_ = false;
};

// A new definition with the defaults, entered in the table; ids count from 1.
CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
// Removes and frees it; false when the id is not in the table.
bool PhysicsFixture_Delete(int32_t id);
int32_t PhysicsFixture_Count();
// Empties the table (process end, tests).
void PhysicsFixture_DeleteAll();
