// What the collision units share among themselves (collision_tree.cpp owns the state):
// the tree, the candidate list, the pass number and counters, and object-flag questions
// asked without the object record's header (so the room-walking unit need not include it).
// Not for use outside runner/object/collision_*.cpp.
#pragma once

#include <cstdint>

#include "object/collision_rtree.h"
#include "object/instance.h"

using InstanceTree = RTree<CInstance*, float, float, 6, 2>;

// The tree, or null before it is first needed.
InstanceTree* CollisionInternal_Tree();
// The tree, made empty when missing.
InstanceTree* CollisionInternal_EnsureTree();
// Replaces the tree by a new empty one (the lists are left alone).
void CollisionInternal_NewTree();
// Counts one rebuild.
void CollisionInternal_CountRebuild();

// The front of the candidate list, or null; unlinks one instance from it.
CInstance* CollisionInternal_FirstCandidate();
void CollisionInternal_Uncandidate(CInstance* instance);

// The collision pass number of the current phase; advances it.
int32_t CollisionInternal_PassNumber();
void CollisionInternal_AdvancePass();
// Sets the last phase's test and collision counters.
void CollisionInternal_SetCounters(int32_t tests, int32_t collisions);

// Clears the queried mark (0x20) on every object.
void CollisionInternal_ClearQueriedMarks();
// True when the instance's object takes part in collision events or was queried (0x8 or
// 0x20), or the instance is solid: such instances follow their box changes in the tree.
bool CollisionInternal_TracksChanges(const CInstance* instance);
// True when the instance has an object that may enter the tree (0x10).
bool CollisionInternal_MayUseTree(const CInstance* instance);
// True when either object has a collision event for the other's object index.
bool CollisionInternal_HasPairEvent(const CInstance* a, const CInstance* b);
// The shape sprite's frame count (mask, else sprite); 0 without one.
int32_t CollisionInternal_ShapeFrameCount(const CInstance* instance);

// The box as a tree rectangle, each pair of edges in order.
inline void CollisionInternal_Normalise(const InstanceBBox& box, float min[2], float max[2]) {
    min[0] = box.left < box.right ? box.left : box.right;
    max[0] = box.left < box.right ? box.right : box.left;
    min[1] = box.top < box.bottom ? box.top : box.bottom;
    max[1] = box.top < box.bottom ? box.bottom : box.top;
}
