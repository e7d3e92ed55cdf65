// The saved game state of the rollback layer: one fixed-layout record per managed instance
// of the current room, each followed by its variables, with every value encoded by its
// kind and every array and managed object reached through the values written once, as a
// graph of numbered definitions and back references (so sharing and cycles survive).
// The same value encoding carries single values (player preferences). Game thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "multiplayer/rollback_bytes.h"

class CInstance;
struct QBObjectBase;
struct RValue;
struct VarHashMap;
struct CAnimCurveChannel;
struct CCurvePoint;

// The u8 that opens every array and managed object other than an instance.
enum RollbackReferenceKind : uint8_t {
    ROLLBACK_REF_DEFINE = 0,  // s32 RefID, then the contents
    ROLLBACK_REF_BACK = 1,    // s32 RefID of an object defined earlier in the same save
    ROLLBACK_REF_ROOT = 2,    // the instance whose record is being written
    ROLLBACK_REF_NEW = 3,     // the contents, without RefID (an array value without array)
};

// Bytes of an instance record without its path block and variables, and of the path block.
constexpr int32_t ROLLBACK_INSTANCE_RECORD_SIZE = 194;
constexpr int32_t ROLLBACK_PATH_BLOCK_SIZE = 52;
// Bytes of the random generator's state at the end of a saved state.
constexpr int32_t ROLLBACK_RANDOM_STATE_SIZE = 72;

// The writer's state for one save or one single value.
struct RollbackSerializer {
    int32_t nextRefId = 0;
    std::unordered_map<const void*, int32_t> defined;  // RefID of each array and object written
    std::unordered_map<int32_t, int32_t> positions;    // instance id -> position in the saved list

    // From the instances about to be saved (none for a single value).
    explicit RollbackSerializer(const std::vector<CInstance*>& instances);
};

// The instances a save writes: managed, neither deleted nor destroy-pending, of the
// current room's active list, in its order.
std::vector<CInstance*> Rollback_SavedInstances();

// Writes the instance count and records; hands out the instance id list (count, then the
// ids in record order) and the count. False when a record failed.
bool Rollback_SaveInstances(RollbackWriter& out, std::vector<int32_t>* idList, int32_t* count);

// One instance record, the instance being the root.
bool RollbackSerializer_WriteObject(RollbackSerializer& s, RollbackWriter& out, CInstance* instance);
// One value (root may be null). A kind without an encoding raises the runtime error after
// its kind word was written and answers false.
bool RollbackSerializer_WriteValue(RollbackSerializer& s, RollbackWriter& out, CInstance* root,
                                   const RValue* value);
// The part of an object value after its kind word.
bool RollbackSerializer_WriteObjectValue(RollbackSerializer& s, RollbackWriter& out, CInstance* root,
                                         QBObjectBase* object);
// The set variables in ascending slot id; *count gets how many were written.
bool RollbackSerializer_WriteVariables(RollbackSerializer& s, RollbackWriter& out, CInstance* root,
                                       const VarHashMap* map, int32_t* count);
// The reference header; true when the contents must not follow (back reference or root).
bool RollbackSerializer_WriteRefHeader(RollbackSerializer& s, RollbackWriter& out, CInstance* root,
                                       const void* object);
bool RollbackSerializer_WriteCurveChannel(RollbackSerializer& s, RollbackWriter& out, CInstance* root,
                                          const CAnimCurveChannel* channel);
bool RollbackSerializer_WriteCurvePoint(RollbackSerializer& s, RollbackWriter& out, CInstance* root,
                                        const CCurvePoint* point);

// The encoding of one value on its own (no instances: references keep their raw ids).
bool Rollback_WriteSingleValue(RollbackWriter& out, const RValue* value);
