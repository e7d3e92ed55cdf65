/*
 * Turns the raw self pointer and arguments of the skeleton built-ins into checked pointers, and
 * builds their array results. The lookups answer null for what cannot be used, while RequireList
 * raises an error besides answering false. Both array setters go through NewArray, which puts the
 * array into the result before it is filled.
 */
#include "function/function_skeleton_support.h"

#include "code/array.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/value.h"
#include "object/instance.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "support/ds_registry.h"

namespace skeletonfn {

CInstance* SelfInstance(QBObjectBase* self) {
    // static_cast does no check of its own, so the kind tag has to be tested first.
    if (self == nullptr || self->objectKind != OBJECT_KIND_INSTANCE) return nullptr;
    return static_cast<CInstance*>(self);
}

CSkeletonInstance* StateOf(QBObjectBase* self) {
    CInstance* instance = SelfInstance(self);
    return instance != nullptr ? instance->GetSkeletonInstance() : nullptr;
}

const CSprite* SkeletonSprite(int32_t index) {
    const CSprite* s = Sprite_Get(index);
    if (s == nullptr || s->kind != SPRITE_KIND_SKELETON || s->skeleton == nullptr || !s->skeleton->IsValid())
        return nullptr;
    return s;
}

bool RequireList(int32_t list) {
    if (DsList_Find(list) != nullptr) return true;
    Runtime_Error("Data structure with index does not exist.");
    return false;
}

static RefDynamicArrayOfRValue* NewArray(RValue* result, int32_t length) {
    RefDynamicArrayOfRValue* array = Array_Create();
    Value_Destroy(result);
    result->arr = array;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    // When growing fails, the result already holds the new array; null just tells the setter not
    // to fill it.
    if (length > 0 && !Array_Grow(array, length)) return nullptr;
    return array;
}

void SetRealArray(RValue* result, const std::vector<double>& reals) {
    RefDynamicArrayOfRValue* array = NewArray(result, static_cast<int32_t>(reals.size()));
    if (array == nullptr) return;
    for (size_t i = 0; i < reals.size(); ++i)
        Value_SetReal(Array_GetElementPtr(array, static_cast<int32_t>(i)), reals[i]);
}

void SetBoundsArray(RValue* result, const std::string& name, const std::vector<float>& points) {
    // Two floats make a point: six floats give n = 3 and eight elements, which are the count, the
    // name and the six coordinates. A leftover odd float is dropped.
    const auto n = static_cast<int32_t>(points.size() / 2);
    RefDynamicArrayOfRValue* array = NewArray(result, 2 * n + 2);
    if (array == nullptr) return;
    Value_SetReal(Array_GetElementPtr(array, 0), n);
    Value_SetString(Array_GetElementPtr(array, 1), name.c_str());
    for (int32_t i = 0; i < 2 * n; ++i) Value_SetReal(Array_GetElementPtr(array, 2 + i), points[i]);
}

}  // namespace skeletonfn
