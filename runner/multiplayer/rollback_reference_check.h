// The check run before player objects are made: persistent instances carry their variables
// into a new room, and a reference to an instance that stayed behind is saved as undefined
// by the next rollback state. Each such reference is named in a warning; nothing changes.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

class CInstance;
struct QBObjectBase;
struct RValue;
struct VarHashMap;

struct RollbackReferenceChecker {
    std::unordered_set<const void*> visited;  // arrays and objects already walked
    std::unordered_set<int32_t> roomIds;      // ids a save would write

    explicit RollbackReferenceChecker(const std::vector<CInstance*>& instances);
};

void RollbackReferenceChecker_CheckInstance(RollbackReferenceChecker& c, CInstance* instance);
void RollbackReferenceChecker_CheckVariables(RollbackReferenceChecker& c, CInstance* root,
                                             const VarHashMap* map);
void RollbackReferenceChecker_CheckValue(RollbackReferenceChecker& c, CInstance* root, int32_t slotId,
                                         const RValue* value);
bool RollbackReferenceChecker_WasVisited(RollbackReferenceChecker& c, CInstance* root, const void* object);

// Checks every persistent instance among those a save would write.
void Rollback_CheckReferences();
