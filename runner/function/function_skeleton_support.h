// What the skeleton built-in handlers share: the calling instance's skeleton state, sprite
// lookups, list checks and array results.
#pragma once

#include <string>
#include <vector>

struct QBObjectBase;
struct RValue;
class CInstance;
class CSkeletonInstance;
class CSprite;

namespace skeletonfn {

// self as an instance, or null.
CInstance* SelfInstance(QBObjectBase* self);
// The skeleton state of self (made on first use), or null when self shows no skeleton.
CSkeletonInstance* StateOf(QBObjectBase* self);
// The sprite at index when it is a skeleton sprite with data, else null.
const CSprite* SkeletonSprite(int32_t index);
// Raises "Data structure with index does not exist." unless list names a ds_list.
bool RequireList(int32_t list);
// An array of reals (or, for the string entries of mixed, strings) as the result.
void SetRealArray(RValue* result, const std::vector<double>& reals);
void SetBoundsArray(RValue* result, const std::string& name, const std::vector<float>& points);

}  // namespace skeletonfn
