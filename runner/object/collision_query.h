// The collision queries behind the collision, place and position built-ins: which
// instances of a target (an object index with its descendants, an instance id, or -3 for
// all) meet a point, rectangle, ellipse, line or the calling instance's own shape at a
// trial position. A query searches the collision tree when Collision_PrepareTarget says the
// tree serves the target, else it walks the candidates directly; both give the same
// instances. Deleted, deactivated and destroy-pending instances are never found.
//
// With a list, every instance found is appended to it (in the order visited) and the
// result is null; without one the first instance found is the result.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
struct QBObjectBase;

// How a query finds its candidates. Auto is what the built-ins use; the other two exist so
// tests and benchmarks can compare the two paths on the same scene.
enum class CollisionQueryPath : int32_t { Auto, Tree, List };
// Forces a path for the queries that follow (Auto: let the target decide).
void CollisionQuery_SetPath(CollisionQueryPath path);

// The instance behind a built-in's self, or null when self is not an instance.
CInstance* Collision_SelfInstance(QBObjectBase* self);

// Instances whose shape contains the point (precise or by bounding box); with notMe self
// is skipped.
CInstance* Collision_Point(QBObjectBase* self, float x, float y, int32_t object, bool precise, bool notMe,
                           std::vector<CInstance*>* list);
// Instances whose shape meets the rectangle (corners in any order).
CInstance* Collision_Rectangle(QBObjectBase* self, float x1, float y1, float x2, float y2, int32_t object,
                               bool precise, bool notMe, std::vector<CInstance*>* list);
// Instances whose shape meets the ellipse inscribed in the rectangle.
CInstance* Collision_CircleEllipse(QBObjectBase* self, float x1, float y1, float x2, float y2, int32_t object,
                                   bool precise, bool notMe, std::vector<CInstance*>* list);
// Instances whose shape meets the segment.
CInstance* Collision_Line(QBObjectBase* self, float x1, float y1, float x2, float y2, int32_t object,
                          bool precise, bool notMe, std::vector<CInstance*>* list);

// Instances that self's shape meets when self stands at (x, y); self is put back after the
// test (position and box as they were). Self never finds itself.
CInstance* Instance_Place(CInstance* self, float x, float y, int32_t object, std::vector<CInstance*>* list);
// Instances whose precise shape contains the point.
CInstance* Instance_Position(float x, float y, int32_t object, std::vector<CInstance*>* list);
// Whether Instance_Position finds an instance.
bool Position_Meeting(float x, float y, int32_t object);

// True when self at (x, y) meets no solid instance other than itself.
bool Instance_PlaceFree(CInstance* self, float x, float y);
// True when self at (x, y) meets no instance of object (-3: of any object).
bool Instance_PlaceEmpty(CInstance* self, float x, float y, int32_t object);
// True when self at (x, y) meets an instance of object (or the instance with that id).
bool Instance_PlaceMeeting(CInstance* self, float x, float y, int32_t object);

// position_meeting for compiled code: object -1 and -2 stand for self's and other's id;
// true when an instance of the target contains the point (precise test).
bool Collision_PositionMeeting(QBObjectBase* self, QBObjectBase* other, float x, float y, int32_t object);
