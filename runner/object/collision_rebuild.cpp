// Rebuilding the collision tree from the current room's instance lists (room start, room
// reset, saved-game load, rollback start and end).
#include "object/collision_internal.h"
#include "object/collision_tree.h"
#include "room/room.h"
#include "room/room_state.h"

// Puts one active instance back: it follows its box changes when its object is tracked
// or it is solid, and enters the tree when it may and is not excluded.
static void RebuildActive(CInstance* in) {
    in->instanceFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
    in->instanceFlags |= INSTANCE_FLAG_BBOX_STALE;
    if (CollisionInternal_TracksChanges(in)) in->MarkCollisionDirty();
    if ((in->instanceFlags & CollisionExclusionMask) != 0) return;
    if (CollisionInternal_MayUseTree(in)) in->ComputeBoundingBox(true);
}

void Collision_RebuildTree(bool resetQueried) {
    CollisionInternal_NewTree();
    CollisionInternal_CountRebuild();
    if (g_CurrentRoom == nullptr) return;
    if (resetQueried) CollisionInternal_ClearQueriedMarks();
    // Take the successor first: nothing here unlinks, but the walk must not depend on it.
    for (CInstance* in = g_CurrentRoom->activeList.first; in != nullptr;) {
        CInstance* next = in->next;
        RebuildActive(in);
        in = next;
    }
    for (CInstance* in = g_CurrentRoom->deactivatedList.first; in != nullptr; in = in->next)
        in->instanceFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
}
