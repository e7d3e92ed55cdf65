// The sync-test diff: when the re-simulated state of a frame differs from the first one,
// both states are loaded into detached copies and compared instance by instance, field by
// field and through every variable, array, struct, method and curve reachable from them;
// every difference is one line on the output console (the base value first). Nothing of
// the game is touched. Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

class CInstance;
struct RValue;
struct VarHashMap;

// The context of one diff: every value slot already compared.
struct RollbackStateDiff {
    std::unordered_set<const RValue*> seen;
};

// The whole diff of a base state and a rollback state.
void RollbackStateDiff_Compare(RollbackStateDiff& diff, const uint8_t* base, int32_t baseLength,
                               const uint8_t* rollback, int32_t rollbackLength);
// Two detached instances at index of the loaded lists.
void RollbackStateDiff_Instances(RollbackStateDiff& diff, int32_t index, CInstance* base,
                                 CInstance* rollback);
void RollbackStateDiff_VarMaps(RollbackStateDiff& diff, int32_t index, const char* name,
                               const std::string& path, const VarHashMap* base, const VarHashMap* rollback);
void RollbackStateDiff_Values(RollbackStateDiff& diff, int32_t index, const char* name,
                              const std::string& path, const RValue* base, const RValue* rollback);
