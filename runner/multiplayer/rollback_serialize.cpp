/*
 * Turns the managed instances of the current room into one untagged byte stream: a count, then for
 * each instance its built-in fields and its variables. Values are written recursively; arrays and
 * objects other than instances pass through a reference header that gives each an id at first
 * sight and writes a short back reference later. The serializer holds the shared state: the
 * position of each saved instance and the ids already given out. A false result travels up through
 * the callers and leaves partial output behind, so the bytes are usable only after true.
 */
#include "multiplayer/rollback_serialize.h"

#include <algorithm>

#include "code/array.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/value_text.h"
#include "code/var_hash_map.h"
#include "function/function_type.h"
#include "object/instance.h"
#include "room/room.h"
#include "room/room_state.h"
#include "timeline/anim_curve.h"

namespace {

constexpr uint32_t kSavedMask = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_PENDING;

// Either flag of the mask is enough to keep a managed instance out of the save.
bool IsSaved(const CInstance* instance) {
    return (instance->instanceFlags & INSTANCE_FLAG_MANAGED) != 0 &&
           (instance->instanceFlags & kSavedMask) == 0;
}

// Nothing in the stream names these fields, so their order and widths are the format; a change
// here must be matched by whatever reads it. Note that the previous timeline position comes before
// the current one, unlike the path pair.
void WritePathBlock(RollbackWriter& out, const PathTimeLineState& p) {
    out.S32(p.pathIndex);
    out.F32(p.pathPosition);
    out.F32(p.pathPositionPrevious);
    out.F32(p.pathSpeed);
    out.F32(p.pathScale);
    out.F32(p.pathOrientation);
    out.S32(p.pathEndAction);
    out.F32(p.pathXOrigin);
    out.F32(p.pathYOrigin);
    out.S32(p.timelineIndex);
    out.F32(p.timelinePositionPrevious);
    out.F32(p.timelinePosition);
    out.F32(p.timelineSpeed);
}

// Fields 1 to 61 of an instance record.
void WriteInstanceFields(RollbackWriter& out, CInstance* in) {
    // The layer and collision-tree bits are cleared, so a difference in these alone does not
    // change the saved bytes.
    out.U32(in->instanceFlags & ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_COLLISION_TREE));
    out.S32(in->objectIndex);
    out.S32(in->spriteIndex);
    for (float v : {in->sequencePosition, in->sequencePreviousPosition, in->sequenceDirection, in->imageIndex,
                    in->imageSpeed, in->imageXScale, in->imageYScale, in->imageAngle, in->imageAlpha})
        out.F32(v);
    out.U32(in->imageBlend);
    out.S32(in->maskIndex);
    out.F32(in->depth);
    for (float v : {in->x, in->y, in->xstart, in->ystart, in->xprevious, in->yprevious, in->direction,
                    in->speed, in->friction, in->gravityDirection, in->gravity, in->hspeed, in->vspeed})
        out.F32(v);
    for (float v : {in->bbox.left, in->bbox.right, in->bbox.top, in->bbox.bottom}) out.F32(v);
    out.S32((in->instanceFlags & INSTANCE_FLAG_PERSISTENT) != 0 ? 1 : 0);
    for (int32_t alarm : in->alarms) out.S32(alarm);
    // The 1 or 0 tells a reader whether the 13 path and timeline fields follow, since the record's
    // length depends on it.
    out.S32(in->pathTimeLine != nullptr ? 1 : 0);
    if (in->pathTimeLine != nullptr) WritePathBlock(out, *in->pathTimeLine);
    out.S16(0);  // mouse-over state: this runner keeps none
    out.F32(in->frameCountSeen);
}

// Writes the variable count placeholder, the variables, then the real count.
bool WriteCountedVariables(RollbackSerializer& s, RollbackWriter& out, CInstance* root,
                           const VarHashMap* map) {
    // The count is known only after unset variables have been skipped, so its place is remembered
    // and filled in afterwards.
    const size_t at = out.Position();
    out.S32(0);
    // Without a map the zero already written is the right count, and the list is complete.
    if (map == nullptr) return true;
    int32_t count = 0;
    if (!RollbackSerializer_WriteVariables(s, out, root, map, &count)) return false;
    out.PatchS32(at, count);
    return true;
}

bool WriteArray(RollbackSerializer& s, RollbackWriter& out, CInstance* root, RefDynamicArrayOfRValue* array) {
    // A null array is written like an empty one, but takes no reference id and is not recorded as
    // defined.
    if (array == nullptr) {
        out.U8(ROLLBACK_REF_NEW);
        out.S32(0);
        return true;
    }
    // True means the header says everything, because the array was written earlier; length and
    // elements follow only a first definition.
    if (RollbackSerializer_WriteRefHeader(s, out, root, array)) return true;
    out.S32(array->length);
    for (int32_t i = 0; i < array->length; ++i) {
        if (!RollbackSerializer_WriteValue(s, out, root, &array->elements[i])) return false;
    }
    return true;
}

bool WriteCurve(RollbackSerializer& s, RollbackWriter& out, CInstance* root, const CAnimCurve* curve) {
    out.String(curve->name ? curve->name->c_str() : "");
    out.S32(static_cast<int32_t>(curve->channels.size()));
    out.S32(curve->fromDataFile ? 1 : 0);
    // Channels are written in place, without reference headers or variable lists of their own.
    for (const CAnimCurveChannel* channel : curve->channels) {
        if (!RollbackSerializer_WriteCurveChannel(s, out, root, channel)) return false;
    }
    return true;
}

}  // namespace

RollbackSerializer::RollbackSerializer(const std::vector<CInstance*>& instances) {
    // The size is taken before the insertion, so positions start at 0: ids 100004, 100001 and
    // 100007 get 0, 1 and 2.
    for (CInstance* instance : instances)
        positions.emplace(instance->id, static_cast<int32_t>(positions.size()));
}

std::vector<CInstance*> Rollback_SavedInstances() {
    std::vector<CInstance*> saved;
    if (g_CurrentRoom == nullptr) return saved;
    // The order of the active list fixes both the order of the records and the positions that
    // references are saved as.
    for (CInstance* in = g_CurrentRoom->activeList.first; in != nullptr; in = in->next) {
        if (IsSaved(in)) saved.push_back(in);
    }
    return saved;
}

bool Rollback_SaveInstances(RollbackWriter& out, std::vector<int32_t>* idList, int32_t* count) {
    const std::vector<CInstance*> saved = Rollback_SavedInstances();
    // The list starts with its own count: two instances give 2, then their two ids.
    idList->assign(1, static_cast<int32_t>(saved.size()));
    for (CInstance* instance : saved) idList->push_back(instance->id);
    *count = static_cast<int32_t>(saved.size());
    // One serializer covers all the instances, so an array held by two of them is written in full
    // with the first and as a back reference with the second. Records therefore cannot be read in
    // isolation or reordered.
    RollbackSerializer s(saved);
    out.S32(*count);
    for (CInstance* instance : saved) {
        if (!RollbackSerializer_WriteObject(s, out, instance)) return false;
    }
    return true;
}

bool RollbackSerializer_WriteObject(RollbackSerializer& s, RollbackWriter& out, CInstance* instance) {
    // The box edges are saved as plain numbers, so a stale box has to be recomputed before the
    // fields are written.
    if ((instance->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0) instance->ComputeBoundingBox();
    WriteInstanceFields(out, instance);
    return WriteCountedVariables(s, out, instance, instance->members);
}

bool RollbackSerializer_WriteVariables(RollbackSerializer& s, RollbackWriter& out, CInstance* root,
                                       const VarHashMap* map, int32_t* count) {
    std::vector<std::pair<int32_t, const RValue*>> set;
    map->ForEach([&set](int32_t id, RValue* cell) {
        if (cell != nullptr && Value_Kind(cell) != VALUE_UNSET) set.emplace_back(id, cell);
    });
    // Hash map order can depend on the table's history. Sorting by id gives the same variables the
    // same order, and so also the same reference ids. With ids 12, 3 and 7, where 3 is unset, the
    // output is 7, 12 and the count 2.
    std::stable_sort(set.begin(), set.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    *count = 0;
    for (const auto& [id, value] : set) {
        out.S32(id);
        if (!RollbackSerializer_WriteValue(s, out, root, value)) return false;
        ++*count;
    }
    return true;
}

bool RollbackSerializer_WriteValue(RollbackSerializer& s, RollbackWriter& out, CInstance* root,
                                   const RValue* value) {
    const uint32_t kind = Value_Kind(value);
    // Handled before the common kind write below, because an unsaved target changes the kind that
    // is written.
    if (kind == VALUE_REF) {
        const int32_t id = static_cast<int32_t>(value->i64 & 0xFFFFFFFF);
        // No positions means a value written on its own, so the instance id itself is kept.
        if (s.positions.empty()) {
            out.U32(value->kind);
            out.S32(id);
            return true;
        }
        const auto found = s.positions.find(id);
        if (found == s.positions.end()) {
            // Undefined has no payload, so the kind alone is a complete value.
            out.S32(VALUE_UNDEFINED);  // a reference to an instance that is not saved
            return true;
        }
        out.U32(value->kind);
        // The position replaces the id: with 100004 and 100009 saved, a reference to 100009 is
        // written as 1. Reading it back needs the same instance order.
        out.S32(found->second);
        return true;
    }
    out.U32(value->kind);
    switch (kind) {
        case VALUE_NUMBER:
        // Booleans share the number's storage and go out as a 64-bit real.
        case VALUE_BOOL:
            out.F64(value->real);
            return true;
        case VALUE_STRING:
            // A null string is saved as an empty one, so the two cannot be told apart afterwards.
            out.String(value->str != nullptr ? value->str->text : "");
            return true;
        case VALUE_ARRAY:
            return WriteArray(s, out, root, value->arr);
        case VALUE_PTR:
        case VALUE_INT64:
            out.U64(static_cast<uint64_t>(value->i64));
            return true;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return true;
        case VALUE_OBJECT:
            return RollbackSerializer_WriteObjectValue(s, out, root, value->obj);
        case VALUE_INT32:
            out.S32(value->i32);
            return true;
        default:
            Runtime_Error("Can't serialize RValue with kind=%d (%s).", static_cast<int32_t>(value->kind),
                          Value_KindName(value));
            return false;
    }
}

// Returns true when the header is the whole record (the root itself or something already written)
// and false when the caller must write the contents next. The table is keyed by address, so
// objects must stay alive and in place during the save.
bool RollbackSerializer_WriteRefHeader(RollbackSerializer& s, RollbackWriter& out, CInstance* root,
                                       const void* object) {
    if (root != nullptr && object == static_cast<const QBObjectBase*>(root)) {
        out.U8(ROLLBACK_REF_ROOT);
        return true;
    }
    const auto found = s.defined.find(object);
    if (found != s.defined.end()) {
        out.U8(ROLLBACK_REF_BACK);
        out.S32(found->second);
        return true;
    }
    const int32_t id = s.nextRefId++;
    out.U8(ROLLBACK_REF_DEFINE);
    out.S32(id);
    // Recorded before the caller writes the contents, so a cycle meets a back reference instead of
    // recursing forever.
    s.defined.emplace(object, id);
    return false;
}

bool RollbackSerializer_WriteObjectValue(RollbackSerializer& s, RollbackWriter& out, CInstance* root,
                                         QBObjectBase* object) {
    // The flag is 1 for null, and then nothing follows it.
    out.S32(object == nullptr ? 1 : 0);
    if (object == nullptr) return true;
    out.S32(object->objectKind);
    if (object->objectKind == OBJECT_KIND_INSTANCE) {
        const auto* instance = static_cast<const CInstance*>(object);
        // An instance is written by identity only, never with its variables; -1 stands for the
        // instance whose record this is. Unlike a reference value, this holds the id and not the
        // position.
        out.S32(object == root ? -1 : instance->id);
        out.S32(instance->objectIndex);
        return true;
    }
    if (RollbackSerializer_WriteRefHeader(s, out, root, object)) return true;
    switch (object->objectKind) {
        case OBJECT_KIND_METHOD: {
            const auto* method = static_cast<const CScriptRef*>(object);
            out.S32(Method_GetIndex(object));
            // The flag tells a reader whether a bound self value follows; that value may itself be
            // an object and recurse.
            const bool bound = Value_Kind(&method->boundSelf) != VALUE_UNSET;
            out.S32(bound ? 1 : 0);
            if (bound && !RollbackSerializer_WriteValue(s, out, root, &method->boundSelf)) return false;
            break;
        }
        case OBJECT_KIND_ANIM_CURVE:
            if (!WriteCurve(s, out, root, static_cast<const CAnimCurve*>(object))) return false;
            break;
        case OBJECT_KIND_ANIM_CURVE_CHANNEL:
            // A channel held directly by a variable comes here, and so has a reference header
            // before it and a variable list after it.
            if (!RollbackSerializer_WriteCurveChannel(s, out, root,
                                                      static_cast<const CAnimCurveChannel*>(object)))
                return false;
            break;
        case OBJECT_KIND_CURVE_POINT:
            if (!RollbackSerializer_WriteCurvePoint(s, out, root, static_cast<const CCurvePoint*>(object)))
                return false;
            break;
        // Other kinds have no fields of their own here; their variables below are all that is
        // saved.
        default:
            break;
    }
    return WriteCountedVariables(s, out, root, object->members);
}

bool RollbackSerializer_WriteCurveChannel(RollbackSerializer& s, RollbackWriter& out, CInstance* root,
                                          const CAnimCurveChannel* channel) {
    out.String(channel->name ? channel->name->c_str() : "");
    out.S32(channel->type);
    out.S32(channel->iterations);
    // The number of points precedes them, since the stream has no end marker.
    out.S32(static_cast<int32_t>(channel->points.size()));
    for (const CCurvePoint* point : channel->points) {
        if (!RollbackSerializer_WriteCurvePoint(s, out, root, point)) return false;
    }
    return true;
}

bool RollbackSerializer_WriteCurvePoint(RollbackSerializer&, RollbackWriter& out, CInstance*,
                                        const CCurvePoint* point) {
    for (float v : {point->posx, point->value, point->handleInX, point->handleInY, point->handleOutX,
                    point->handleOutY})
        out.F32(v);
    return true;
}

bool Rollback_WriteSingleValue(RollbackWriter& out, const RValue* value) {
    // With no instances listed, references keep their ids, and the null root means no object is
    // written as the root. Each call starts with a fresh reference table, so back references never
    // reach into another value.
    RollbackSerializer s({});
    return RollbackSerializer_WriteValue(s, out, nullptr, value);
}
