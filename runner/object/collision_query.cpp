// The collision queries: shape queries over a target's instances, and the queries that
// test the calling instance's own shape at a trial position.
#include "object/collision_query.h"

#include <algorithm>
#include <cmath>

#include "object/collision_internal.h"
#include "object/collision_query_candidates.h"
#include "object/collision_shape.h"
#include "object/collision_tree.h"
#include "room/room.h"
#include "room/room_state.h"
#include "sprite/sprite.h"

// A NaN coordinate meets nothing (the box tests would otherwise let it through).
static bool AnyNaN(float a, float b, float c, float d) {
    return std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d);
}

// The shared walk of the shape queries: the candidates of object around the rectangle,
// self skipped with notMe, each tested with test. Without a list the first hit is the
// result; with one every hit is appended and the result is null. Point and ellipse
// queries walk the lists (useTree false); the others search the tree when it serves.
template <class Test>
static CInstance* ShapeQuery(QBObjectBase* self, int32_t object, bool notMe, bool useTree, float x1, float y1,
                             float x2, float y2, std::vector<CInstance*>* list, Test&& test) {
    if (AnyNaN(x1, y1, x2, y2)) return nullptr;
    QueryTarget query = CollisionQuery_Prepare(object, self, nullptr);
    if (query.path == -1) return nullptr;
    if (!useTree) query.path = 2;
    CandidateScratch scratch;
    CollisionQuery_Candidates(query, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
                              &scratch.list());
    const CInstance* me = notMe ? Collision_SelfInstance(self) : nullptr;
    for (CInstance* in : scratch.list()) {
        if (in == me || !test(in)) continue;
        if (list == nullptr) return in;
        list->push_back(in);
    }
    return nullptr;
}

CInstance* Collision_Point(QBObjectBase* self, float x, float y, int32_t object, bool precise, bool notMe,
                           std::vector<CInstance*>* list) {
    return ShapeQuery(self, object, notMe, false, x, y, x, y, list,
                      [&](CInstance* in) { return Instance_CollidesPoint(in, x, y, precise); });
}

CInstance* Collision_Rectangle(QBObjectBase* self, float x1, float y1, float x2, float y2, int32_t object,
                               bool precise, bool notMe, std::vector<CInstance*>* list) {
    return ShapeQuery(self, object, notMe, true, x1, y1, x2, y2, list,
                      [&](CInstance* in) { return Instance_CollidesRectangle(in, x1, y1, x2, y2, precise); });
}

CInstance* Collision_CircleEllipse(QBObjectBase* self, float x1, float y1, float x2, float y2, int32_t object,
                                   bool precise, bool notMe, std::vector<CInstance*>* list) {
    return ShapeQuery(self, object, notMe, false, x1, y1, x2, y2, list,
                      [&](CInstance* in) { return Instance_CollidesEllipse(in, x1, y1, x2, y2, precise); });
}

CInstance* Collision_Line(QBObjectBase* self, float x1, float y1, float x2, float y2, int32_t object,
                          bool precise, bool notMe, std::vector<CInstance*>* list) {
    return ShapeQuery(self, object, notMe, true, x1, y1, x2, y2, list,
                      [&](CInstance* in) { return Instance_CollidesLine(in, x1, y1, x2, y2, precise); });
}

// ---- Self at a trial position --------------------------------------------------------------

// The candidates of query around self's box (self already at its trial position).
static void CandidatesAroundSelf(const QueryTarget& query, const CInstance* self,
                                 std::vector<CInstance*>* out) {
    const InstanceBBox& b = self->bbox;
    CollisionQuery_Candidates(query, std::min(b.left, b.right), std::min(b.top, b.bottom),
                              std::max(b.left, b.right), std::max(b.top, b.bottom), out);
}

CInstance* Instance_Place(CInstance* self, float x, float y, int32_t object, std::vector<CInstance*>* list) {
    if (self == nullptr || std::isnan(x) || std::isnan(y)) return nullptr;
    // Prepared (and the tree brought up to date) before self moves, so neither puts self's
    // trial box into the tree.
    const QueryTarget query = CollisionQuery_Prepare(object, self, nullptr);
    if (query.path == -1) return nullptr;
    CandidateScratch scratch;
    TrialPosition trial(self, x, y);
    CandidatesAroundSelf(query, self, &scratch.list());
    for (CInstance* in : scratch.list()) {
        if (in == self || !Instance_CollidesWith(self, in, true)) continue;
        if (list == nullptr) return in;
        list->push_back(in);
    }
    return nullptr;
}

bool Instance_PlaceFree(CInstance* self, float x, float y) {
    if (self == nullptr || g_CurrentRoom == nullptr || std::isnan(x) || std::isnan(y)) return true;
    // Solid instances are always kept in the tree, so "all" through the tree finds them
    // without asking for every object's instances to join it.
    QueryTarget query;
    query.target = -3;
    query.path = Collision_RollbackActive ? 2 : 1;
    CollisionQuery_ApplyForcedPath(&query);
    if (query.path == 1) Collision_UpdateDirty();
    CandidateScratch scratch;
    TrialPosition trial(self, x, y);
    CandidatesAroundSelf(query, self, &scratch.list());
    for (CInstance* in : scratch.list()) {
        if (in == self || (in->instanceFlags & INSTANCE_FLAG_SOLID) == 0) continue;
        if (Instance_CollidesWith(self, in, true)) return false;
    }
    return true;
}

bool Instance_PlaceEmpty(CInstance* self, float x, float y, int32_t object) {
    return Instance_Place(self, x, y, object, nullptr) == nullptr;
}

bool Instance_PlaceMeeting(CInstance* self, float x, float y, int32_t object) {
    return self != nullptr && Instance_Place(self, x, y, object, nullptr) != nullptr;
}

// ---- Points ---------------------------------------------------------------------------------

CInstance* Instance_Position(float x, float y, int32_t object, std::vector<CInstance*>* list) {
    if (std::isnan(x) || std::isnan(y)) return nullptr;
    if (Collision_IsIntegerMode()) {
        x = std::trunc(x);
        y = std::trunc(y);
    }
    const QueryTarget query = CollisionQuery_Prepare(object, nullptr, nullptr);
    if (query.path == -1) return nullptr;
    CandidateScratch scratch;
    CollisionQuery_Candidates(query, x, y, x, y, &scratch.list());
    for (CInstance* in : scratch.list()) {
        if (!Instance_CollidesPoint(in, x, y, true)) continue;
        if (list == nullptr) return in;
        list->push_back(in);
    }
    return nullptr;
}

bool Position_Meeting(float x, float y, int32_t object) {
    return Instance_Position(x, y, object, nullptr) != nullptr;
}

bool Collision_PositionMeeting(QBObjectBase* self, QBObjectBase* other, float x, float y, int32_t object) {
    if (object == -1 || object == -2) {
        const CInstance* named = Collision_SelfInstance(object == -1 ? self : other);
        if (named == nullptr) return false;
        object = named->id;
    }
    return Position_Meeting(x, y, object);
}
