// What the collision query units share: how a query's target is resolved and walked,
// either through the collision tree or over the room's lists, and a trial move of the
// calling instance that is always undone. Not for use outside runner/object/collision_query*.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "object/instance.h"

// A query's target after -1 and -2 became self's and other's ids, and how to walk it.
struct QueryTarget {
    int32_t target = -4;  // -3 all, an object index or an instance id
    int32_t path = -1;    // -1 nothing can match, 1 the tree, 2 the lists
};

// Resolves target (-1 self, -2 other, -3 all, an object, an instance id) and prepares it
// (Collision_PrepareTarget); without a current room nothing can match.
QueryTarget CollisionQuery_Prepare(int32_t target, QBObjectBase* self, QBObjectBase* other);
// Turns a tree path into the list path when the lists are forced (CollisionQuery_SetPath).
void CollisionQuery_ApplyForcedPath(QueryTarget* query);

// The present instances (not deleted, deactivated or destroy pending) the target selects
// whose boxes may overlap the rectangle [x1, x2] x [y1, y2] (corners ordered). The tree
// path gives the tree's hits (with instances of objects kept out of the tree for all);
// the list path gives every selected instance. Appended to out.
void CollisionQuery_Candidates(const QueryTarget& query, float x1, float y1, float x2, float y2,
                               std::vector<CInstance*>* out);

// A scratch list for candidates, taken from a small pool so queries allocate nothing once
// warm (a query may run inside another's visit, so each user gets its own).
class CandidateScratch {
public:
    CandidateScratch();
    ~CandidateScratch();
    CandidateScratch(const CandidateScratch&) = delete;
    CandidateScratch& operator=(const CandidateScratch&) = delete;
    std::vector<CInstance*>& list() { return *list_; }

private:
    std::vector<CInstance*>* list_;
};

// Moves an instance to a trial position with its box recomputed (the collision tree is
// left alone) and puts back position, box and the box flags when it goes out of scope.
class TrialPosition {
public:
    TrialPosition(CInstance* instance, float x, float y);
    ~TrialPosition();
    TrialPosition(const TrialPosition&) = delete;
    TrialPosition& operator=(const TrialPosition&) = delete;

private:
    CInstance* instance_;
    float x_;
    float y_;
    InstanceBBox box_;
    uint32_t boxFlags_;
};
