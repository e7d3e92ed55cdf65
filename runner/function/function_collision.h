// The collision query built-ins (collision_*, instance_place, instance_position, place_*,
// position_*, distance_to_*) and the pure geometry built-ins (point_in_*, rectangle_in_*).
// The game registrar (function_game.h) registers the handlers declared here.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "code/object.h"

class CDS_List;
class CInstance;
struct RValue;

// The form of every handler here: BuiltinHandler without the pointer.
using CollisionHandler = void(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                              RValue* args);

// Queries (function_collision.cpp)
CollisionHandler F_CollisionPoint, F_CollisionPointList, F_CollisionRectangle, F_CollisionRectangleList,
    F_CollisionCircle, F_CollisionCircleList, F_CollisionEllipse, F_CollisionEllipseList, F_CollisionLine,
    F_CollisionLineList;
// Place and position (function_collision_place.cpp)
CollisionHandler F_InstancePlace, F_InstancePlaceList, F_InstancePosition, F_InstancePositionList,
    F_PlaceFree, F_PlaceEmpty, F_PlaceMeeting, F_PlaceSnapped, F_PositionEmpty, F_PositionMeeting,
    F_DistanceToObject, F_DistanceToPoint;
// Geometry (function_collision_geometry.cpp)
CollisionHandler F_PointInRectangle, F_PointInTriangle, F_PointInCircle, F_RectangleInRectangle,
    F_RectangleInTriangle, F_RectangleInCircle;

// An instance reference value (kind 15: the id in the low 32 bits, 0x7FF80000 above).
RValue Collision_InstanceRef(const CInstance* instance);
// result := a reference to the instance, or the real -4 (noone) when null.
void Collision_SetInstanceResult(RValue* result, const CInstance* instance);
// An object argument with -1 and -2 replaced by self's and other's ids (-4 when that one
// is not an instance).
int32_t Collision_ResolveTarget(int32_t object, QBObjectBase* self, QBObjectBase* other);

// Appends the found instances to target as instance references: in the order found, or
// (ordered) nearest first by the squared distance from (refX, refY) to their positions.
void Collision_FillList(const std::vector<CInstance*>& found, CDS_List* target, float refX, float refY,
                        bool ordered);
// The *_list tail of a query built-in: looks the list id argument listArg up (raising before
// anything is searched when it is missing), reads the ordered flag after it, runs the query
// into a temporary list, fills the target and sets result to the count.
void Collision_ListQuery(RValue* result, int argc, RValue* args, int listArg, float refX, float refY,
                         const std::function<void(std::vector<CInstance*>*)>& query);
// Whether the point lies in the triangle (barycentric, single precision; the edge opposite
// the first vertex is outside).
bool Point_InTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
