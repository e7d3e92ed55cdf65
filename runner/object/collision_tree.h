// The collision system of the current room: one spatial index (an R-tree) of the boxes of
// the instances that can matter for collisions, the dirty list of instances whose boxes
// changed since they were last put in the tree, the candidate list of instances whose
// objects take part in collision events and that changed since the last collision phase,
// and the step's collision-event phase with its solid push-back.
//
// The per-instance parts live on CInstance (object/instance.h): MarkCollisionDirty,
// MarkCollisionCandidate, RemoveFromCollisionTree, UpdateTreeEntry.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "object/instance.h"

struct CObjectKW;

// Instances whose flags meet this mask are left out of the tree by a rebuild and skipped
// by the collision-event phase. Initially deleted, deactivated, in the tree and destroy
// pending (0x108003); a rollback session adds the managed flag while it runs.
extern uint32_t CollisionExclusionMask;
constexpr uint32_t COLLISION_EXCLUSION_DEFAULT = 0x108003;

// Set by the first query that targets all instances: from then on every instance that
// may use the tree is kept in it. Cleared when the room record is reset.
extern bool AllObjectsQueried;

// True while a rollback session runs: managed instances then stay out of the tree and
// the collision phase tests the pairs of the collision-pair set directly. The rollback
// system sets it (false until then).
extern bool Collision_RollbackActive;

// Destroys the tree, makes a new empty one and empties the dirty and candidate lists
// (room end, game end).
void Collision_ResetTree();
// Makes a new tree and fills it from the current room's active list; with resetQueried the
// queried mark (0x20) is first cleared on every object. Nothing beyond the new tree without
// a current room (room start, room reset, saved-game load, rollback start and end).
void Collision_RebuildTree(bool resetQueried);
// Makes sure the tree exists, recomputes the instance's box with a tree update (which
// inserts it when it participates) and marks it a candidate (room instance creation, room
// start, saved-game load).
void Collision_AddInstance(CInstance* instance);
// Brings every entry of the dirty list up to date in the tree (before every search).
void Collision_UpdateDirty();
// The step's collision-event phase (only when the room has no physics world).
void Collision_DispatchEvents();
// Frees the tree and its node pool at shutdown; the lists are emptied.
void Collision_FreeAll();

// True when the instance's object takes part in the tree now (object flag 0x10 and
// AllObjectsQueried, or object flag 0x8 or 0x20, or a solid instance; never a managed
// instance while a rollback session runs).
bool Collision_Participates(const CInstance* instance);

// Brings the tree up to date (Collision_UpdateDirty), then calls visit for each instance
// whose entry overlaps the rectangle (touching edges count) until it returns false. The
// corners may be given in any order. The hits are gathered before the first visit, so a
// visit may move instances. Returns the number of hits visited; 0 without a tree.
int32_t Collision_Search(float x1, float y1, float x2, float y2,
                         const std::function<bool(CInstance*)>& visit);

// How a query finds the candidates of a target (object index, instance id or -3 for all):
// -1 nothing can match, 1 search the tree, 2 test the instances directly. The object's
// record is written to outObject when the target is an object (else null). The first time
// an object (or all) is asked for, its instances are put into the tree.
int32_t Collision_PrepareTarget(int32_t target, CObjectKW** outObject);

// ---- Diagnostics (tests, debug overlay) -----------------------------------------------
// Number of entries in the tree; 0 without a tree.
int32_t Collision_TreeCount();
// Height of the tree (1 for a lone leaf root); 0 without a tree.
int32_t Collision_TreeHeight();
// Number of times Collision_RebuildTree ran since start.
int64_t Collision_RebuildCount();
// Tests (tree hits considered) and collisions (events performed) of the last phase.
int32_t Collision_LastTestCount();
int32_t Collision_LastCollisionCount();
// Checks the tree's structure (entry counts, levels, parent boxes covering children, each
// in-tree instance entered exactly once). False with a message in *error when broken.
bool Collision_CheckTree(std::string* error);
