/*
 * Compares two saved states and prints what differs. RollbackStateDiff_Compare reads both buffers
 * side by side, loads their instances and hands them on in pairs; RollbackStateDiff_Instances
 * checks the built-in fields and then the variable maps. From there RollbackStateDiff_VarMaps and
 * RollbackStateDiff_Values call each other through the object and array helpers, extending a text
 * path on the way down. They share the diff's set of visited slots, which ends the recursion on
 * cyclic data.
 */
#include "multiplayer/rollback_state_diff.h"

#include <cinttypes>
#include <cstring>
#include <vector>

#include "code/array.h"
#include "code/console.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/var_hash_map.h"
#include "multiplayer/rollback_bytes.h"
#include "multiplayer/rollback_deserialize.h"
#include "object/instance.h"
#include "object/object_table.h"
#include "timeline/anim_curve.h"

namespace {

// The prints of one instance pair: its index and its object's name.
struct Where {
    int32_t index;
    // Not owned, and must not be null, since it is printed with %s.
    const char* name;
};

void Int(const Where& w, const char* label, int64_t a, int64_t b) {
    if (a != b)
        OutputConsole_Printf("Instance %d (%s) diff in %s: %d %d\n", w.index, w.name, label,
                             static_cast<int32_t>(a), static_cast<int32_t>(b));
}
// Flags and colours need %u: 0xFFFFFFFF prints as 4294967295 and not as -1.
void Unsigned(const Where& w, const char* label, uint32_t a, uint32_t b) {
    if (a != b) OutputConsole_Printf("Instance %d (%s) diff in %s: %u %u\n", w.index, w.name, label, a, b);
}
// Exact, with no tolerance. NaN equals nothing, so a NaN on either side prints a line even when
// both are NaN, while 0.0 and -0.0 count as equal. As %f shows six decimals, a printed pair can
// look the same.
void Float(const Where& w, const char* label, float a, float b) {
    if (!(a == b)) OutputConsole_Printf("Instance %d (%s) diff in %s: %f %f\n", w.index, w.name, label, a, b);
}
void Text(const Where& w, const char* label, const std::string& a, const std::string& b) {
    if (a != b)
        OutputConsole_Printf("Instance %d (%s) diff in %s: %s %s\n", w.index, w.name, label, a.c_str(),
                             b.c_str());
}

// Collects the slots first because ForEach walks one map at a time, while the comparison needs two
// side by side. The list keeps ForEach's order and points into the map, so the map must not change
// while the list is in use.
std::vector<std::pair<int32_t, const RValue*>> LiveSlots(const VarHashMap* map) {
    std::vector<std::pair<int32_t, const RValue*>> slots;
    map->ForEach([&slots](int32_t id, RValue* cell) { slots.emplace_back(id, cell); });
    return slots;
}

// A null string reference and one without text both read as "", so they equal an empty string and
// std::string is never built from a null pointer.
std::string StringOf(const RValue* v) {
    return v->str != nullptr && v->str->text != nullptr ? v->str->text : "";
}

// Two objects without members are equal; when just one has them, the line shows 0x1 for that side.
// The path grows at each level: hp inside a struct held in stats prints as varMap.stats.varMap.hp.
void ObjectsVarMaps(RollbackStateDiff& diff, const Where& w, const std::string& path, const QBObjectBase* a,
                    const QBObjectBase* b) {
    if (a->members != nullptr && b->members != nullptr) {
        RollbackStateDiff_VarMaps(diff, w.index, w.name, path + ".varMap", a->members, b->members);
    } else if ((a->members == nullptr) != (b->members == nullptr)) {
        OutputConsole_Printf("Instance %d (%s) diff in %s obj varmaps: 0x%x 0x%x\n", w.index, w.name,
                             path.c_str(), a->members != nullptr ? 1u : 0u, b->members != nullptr ? 1u : 0u);
    }
}

void CurvePoints(const Where& w, const std::string& path, const CCurvePoint* a, const CCurvePoint* b) {
    const char* p = path.c_str();
    Float(w, p, a->posx, b->posx);
    Float(w, p, a->value, b->value);
    Float(w, p, a->handleInX, b->handleInX);
    Float(w, p, a->handleInY, b->handleInY);
    Float(w, p, a->handleOutX, b->handleOutX);
    Float(w, p, a->handleOutY, b->handleOutY);
}

void CurveChannels(const Where& w, const std::string& path, const CAnimCurveChannel* a,
                   const CAnimCurveChannel* b) {
    const char* p = path.c_str();
    Text(w, p, a->name.value_or(""), b->name.value_or(""));
    Int(w, p, a->type, b->type);
    Int(w, p, a->iterations, b->iterations);
    Int(w, p, static_cast<int64_t>(a->points.size()), static_cast<int64_t>(b->points.size()));
    // Points are paired by index, so with 3 against 2 the loop would read past the shorter list;
    // the size line above then stands for all of them.
    if (a->points.size() != b->points.size()) return;
    for (size_t i = 0; i < a->points.size(); ++i)
        CurvePoints(w, path + ".points[" + std::to_string(i) + "]", a->points[i], b->points[i]);
}

void Curves(const Where& w, const std::string& path, const CAnimCurve* a, const CAnimCurve* b) {
    const char* p = path.c_str();
    Text(w, p, a->name.value_or(""), b->name.value_or(""));
    Int(w, p, static_cast<int64_t>(a->channels.size()), static_cast<int64_t>(b->channels.size()));
    Int(w, p, a->fromDataFile, b->fromDataFile);
    if (a->channels.size() != b->channels.size()) return;
    for (size_t i = 0; i < a->channels.size(); ++i)
        CurveChannels(w, path + ".channels[" + std::to_string(i) + "]", a->channels[i], b->channels[i]);
}

// Two null objects are equal. Otherwise the kinds must match before any content is read, because
// the casts below take a's kind for both sides.
void Objects(RollbackStateDiff& diff, const Where& w, const std::string& path, const RValue* va,
             const RValue* vb) {
    const QBObjectBase* a = va->obj;
    const QBObjectBase* b = vb->obj;
    if (a == nullptr && b == nullptr) return;
    if (a == nullptr || b == nullptr) {
        OutputConsole_Printf("Instance %d (%s) diff in %s ojbs: %d %d\n", w.index, w.name, path.c_str(),
                             a != nullptr, b != nullptr);
        return;
    }
    if (a->objectKind != b->objectKind) {
        OutputConsole_Printf("Instance %d (%s) diff in %s kind: %u %u\n", w.index, w.name, path.c_str(),
                             static_cast<uint32_t>(a->objectKind), static_cast<uint32_t>(b->objectKind));
        return;
    }
    switch (a->objectKind) {
        // boundSelf goes back through RollbackStateDiff_Values and so through the seen set. A
        // struct holding a method bound to that same struct therefore ends when the method's slot
        // comes up again.
        case OBJECT_KIND_METHOD:
            RollbackStateDiff_Values(diff, w.index, w.name, path,
                                     &static_cast<const CScriptRef*>(a)->boundSelf,
                                     &static_cast<const CScriptRef*>(b)->boundSelf);
            break;
        // Curves, channels and points are not entered in the seen set: their nesting has a fixed
        // depth, so a curve held in two slots is simply compared twice.
        case OBJECT_KIND_ANIM_CURVE:
            Curves(w, path, static_cast<const CAnimCurve*>(a), static_cast<const CAnimCurve*>(b));
            break;
        case OBJECT_KIND_ANIM_CURVE_CHANNEL:
            CurveChannels(w, path, static_cast<const CAnimCurveChannel*>(a),
                          static_cast<const CAnimCurveChannel*>(b));
            break;
        case OBJECT_KIND_CURVE_POINT:
            CurvePoints(w, path, static_cast<const CCurvePoint*>(a), static_cast<const CCurvePoint*>(b));
            break;
        default:
            break;
    }
    // An instance held in a value is named by id only: its variables belong to its own record.
    if (a->objectKind != OBJECT_KIND_INSTANCE) ObjectsVarMaps(diff, w, path, a, b);
}

void Arrays(RollbackStateDiff& diff, const Where& w, const std::string& path, const RValue* va,
            const RValue* vb) {
    const RefDynamicArrayOfRValue* a = va->arr;
    const RefDynamicArrayOfRValue* b = vb->arr;
    if (a == nullptr && b == nullptr) return;
    if (a == nullptr || b == nullptr) {
        OutputConsole_Printf("Instance %d (%s) diff in %s arrays: %d %d\n", w.index, w.name, path.c_str(),
                             a != nullptr, b != nullptr);
        return;
    }
    // Elements are paired by index, so unequal lengths end the comparison here: one element
    // inserted at the front gives a single length line, not a line for each shifted element.
    if (a->length != b->length) {
        OutputConsole_Printf("Instance %d (%s) diff in %s array lengths: %d %d\n", w.index, w.name,
                             path.c_str(), a->length, b->length);
        return;
    }
    for (int32_t i = 0; i < a->length; ++i)
        RollbackStateDiff_Values(diff, w.index, w.name, path + "[" + std::to_string(i) + "]", &a->elements[i],
                                 &b->elements[i]);
}

}  // namespace

void RollbackStateDiff_Values(RollbackStateDiff& diff, int32_t index, const char* name,
                              const std::string& path, const RValue* a, const RValue* b) {
    const Where w{index, name};
    const char* p = path.c_str();
    if (a->kind != b->kind) {
        OutputConsole_Printf("Instance %d (%s) diff in kind of rvalues of %s: %d %d\n", index, name, p,
                             static_cast<int32_t>(a->kind), static_cast<int32_t>(b->kind));
        // Values of two kinds are never read as one kind.
        return;
    }
    // insert answers false for a slot already in the set. The set holds slot addresses, not
    // contents, and both states can share it because their slots lie at different addresses.
    const bool seenA = !diff.seen.insert(a).second;
    const bool seenB = !diff.seen.insert(b).second;
    // Both slots were visited before or are still being compared further up; returning here stops
    // endless recursion on an array that contains itself.
    if (seenA && seenB) return;
    // Seen on one side only means that sharing differs. If x and y hold one array in the base but
    // two equal arrays in the rollback state, x[0] passes, while at y[0] the base slot is known
    // and the rollback slot is new, which prints 1 and 0.
    if (seenA != seenB) {
        OutputConsole_Printf(
            "Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance seens: %u\n",
            index, name, seenA ? 1u : 0u, seenB ? 1u : 0u);
        return;
    }
    switch (Value_Kind(a)) {
        case VALUE_NUMBER:
            Float(w, p, static_cast<float>(a->real), static_cast<float>(b->real));
            break;
        case VALUE_STRING:
            Text(w, p, StringOf(a), StringOf(b));
            break;
        case VALUE_ARRAY:
            Arrays(diff, w, path, a, b);
            break;
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            if (a->i64 != b->i64)
                OutputConsole_Printf("Instance %d (%s) diff in %s: %" PRIu64 " %" PRIu64 "\n", index, name, p,
                                     static_cast<uint64_t>(a->i64), static_cast<uint64_t>(b->i64));
            break;
        // These kinds have no payload to compare, so equal kinds already mean equal values.
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            break;
        case VALUE_OBJECT:
            Objects(diff, w, path, a, b);
            break;
        case VALUE_INT32:
            Int(w, p, a->i32, b->i32);
            break;
        // A bool keeps its value in real, not in i32, so it cannot share the case above.
        case VALUE_BOOL:
            Int(w, p, static_cast<int64_t>(a->real), static_cast<int64_t>(b->real));
            break;
        default:
            Runtime_Error("Type unknown\n");
            break;
    }
}

// Pairs variables by position, not by id, and so relies on both maps listing the same variables in
// the same order. With ids 5, 7 against 5, 6, 7 the first pair is compared, the second prints 7 6,
// and the values of 7 are not compared.
void RollbackStateDiff_VarMaps(RollbackStateDiff& diff, int32_t index, const char* name,
                               const std::string& path, const VarHashMap* base, const VarHashMap* rollback) {
    const auto a = LiveSlots(base);
    const auto b = LiveSlots(rollback);
    const size_t pairs = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < pairs; ++i) {
        const std::string p = path + "." + Variable_GetNameById(a[i].first);
        if (a[i].first == b[i].first)
            RollbackStateDiff_Values(diff, index, name, p, a[i].second, b[i].second);
        else
            OutputConsole_Printf("Instance %d (%s) diff in variable ids %s: %d %d\n", index, name, p.c_str(),
                                 a[i].first, b[i].first);
    }
    if (a.size() < b.size() && pairs > 0)
        OutputConsole_Printf(
            "Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n", index,
            0u, static_cast<uint32_t>(b.size()));
    if (b.size() < a.size())
        OutputConsole_Printf(
            "Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n", index,
            static_cast<uint32_t>(a.size()), 0u);
}

void RollbackStateDiff_Instances(RollbackStateDiff& diff, int32_t index, CInstance* a, CInstance* b) {
    const char* objectName = Object_GetName(a->objectIndex);
    const Where w{index, objectName != nullptr ? objectName : "<undefined>"};
    Unsigned(w, "m_Instflags", a->instanceFlags, b->instanceFlags);
    Int(w, "i_objectindex", a->objectIndex, b->objectIndex);
    Int(w, "i_spriteindex", a->spriteIndex, b->spriteIndex);
    // Each row joins a printed label to a member pointer, so one loop can read the same field from
    // both instances; a further float field needs only a row here.
    const std::pair<const char*, float CInstance::*> image[] = {
        {"i_sequencePos", &CInstance::sequencePosition},
        {"i_lastSequencePos", &CInstance::sequencePreviousPosition},
        {"i_sequenceDir", &CInstance::sequenceDirection},
        {"i_imageindex", &CInstance::imageIndex},
        {"i_imagespeed", &CInstance::imageSpeed},
        {"i_imagescalex", &CInstance::imageXScale},
        {"i_imagescaley", &CInstance::imageYScale},
        {"i_imageangle", &CInstance::imageAngle},
        {"i_imagealpha", &CInstance::imageAlpha}};
    for (const auto& [label, field] : image) Float(w, label, a->*field, b->*field);
    Unsigned(w, "i_imageblend", a->imageBlend, b->imageBlend);
    Int(w, "i_maskindex", a->maskIndex, b->maskIndex);
    Float(w, "i_depth", a->depth, b->depth);
    const std::pair<const char*, float CInstance::*> motion[] = {
        {"i_x", &CInstance::x},
        {"i_y", &CInstance::y},
        {"i_xstart", &CInstance::xstart},
        {"i_ystart", &CInstance::ystart},
        {"i_xprevious", &CInstance::xprevious},
        {"i_yprevious", &CInstance::yprevious},
        {"i_direction", &CInstance::direction},
        {"i_speed", &CInstance::speed},
        {"i_friction", &CInstance::friction},
        {"i_gravitydir", &CInstance::gravityDirection},
        {"i_gravity", &CInstance::gravity},
        {"i_hspeed", &CInstance::hspeed},
        {"i_vspeed", &CInstance::vspeed}};
    for (const auto& [label, field] : motion) Float(w, label, a->*field, b->*field);
    Float(w, "i_bbox.left", a->bbox.left, b->bbox.left);
    Float(w, "i_bbox.right", a->bbox.right, b->bbox.right);
    Float(w, "i_bbox.top", a->bbox.top, b->bbox.top);
    Float(w, "i_bbox.bottom", a->bbox.bottom, b->bbox.bottom);
    // This bit is also part of m_Instflags above, so a pair that differs in it prints two lines.
    Int(w, "persistent", (a->instanceFlags & INSTANCE_FLAG_PERSISTENT) != 0,
        (b->instanceFlags & INSTANCE_FLAG_PERSISTENT) != 0);
    for (int i = 0; i < INSTANCE_ALARM_COUNT; ++i) Int(w, "timer[]", a->alarms[i], b->alarms[i]);
    const PathTimeLineState* pa = a->pathTimeLine.get();
    const PathTimeLineState* pb = b->pathTimeLine.get();
    // Either block may be null: two missing blocks are equal, and a block on one side alone gives
    // an existence line instead of field lines.
    if (pa != nullptr && pb != nullptr) {
        Int(w, "pPath->i_pathindex", pa->pathIndex, pb->pathIndex);
        Float(w, "pPath->i_pathposition", pa->pathPosition, pb->pathPosition);
        Float(w, "pPath->i_pathpositionprevious", pa->pathPositionPrevious, pb->pathPositionPrevious);
        Float(w, "pPath->i_pathspeed", pa->pathSpeed, pb->pathSpeed);
        Float(w, "pPath->i_pathscale", pa->pathScale, pb->pathScale);
        Float(w, "pPath->i_pathorientation", pa->pathOrientation, pb->pathOrientation);
        Int(w, "pPath->i_pathend", pa->pathEndAction, pb->pathEndAction);
        Float(w, "pPath->i_pathxstart", pa->pathXOrigin, pb->pathXOrigin);
        Float(w, "pPath->i_pathystart", pa->pathYOrigin, pb->pathYOrigin);
        Int(w, "pPath->i_timelineindex", pa->timelineIndex, pb->timelineIndex);
        Float(w, "pPath->i_timelineprevposition", pa->timelinePositionPrevious, pb->timelinePositionPrevious);
        Float(w, "pPath->i_timelineposition", pa->timelinePosition, pb->timelinePosition);
        Float(w, "pPath->i_timelinespeed", pa->timelineSpeed, pb->timelineSpeed);
    } else if ((pa == nullptr) != (pb == nullptr)) {
        OutputConsole_Printf("Diff in paths %d: orig path exists: %d rollback path exists: %d\n", index,
                             pa != nullptr, pb != nullptr);
    }
    Int(w, "m_nMouseOver", 0, 0);
    Float(w, "i_lastImageNumber", a->frameCountSeen, b->frameCountSeen);
    if (a->members != nullptr && b->members != nullptr) {
        // diff is shared by all instances, so the contents of a struct held by two of them are
        // compared under the first and skipped under the second.
        RollbackStateDiff_VarMaps(diff, index, w.name, "varMap", a->members, b->members);
    } else if ((a->members == nullptr) != (b->members == nullptr)) {
        OutputConsole_Printf("Diff in varMaps [%d]: orig varMap exists: %u rollback varMap exists: %u\n",
                             index, a->members != nullptr ? 1u : 0u, b->members != nullptr ? 1u : 0u);
    }
}

// The reads follow the layout of a saved state: frame number, room, then instances, so both
// readers must pass the first two before Rollback_LoadInstances. Each call needs a fresh diff,
// because seen is not cleared and would keep slot addresses from the earlier copies.
void RollbackStateDiff_Compare(RollbackStateDiff& diff, const uint8_t* base, int32_t baseLength,
                               const uint8_t* rollback, int32_t rollbackLength) {
    OutputConsole_Printf("============= Diff =============\n");
    const int32_t shorter = baseLength < rollbackLength ? baseLength : rollbackLength;
    // Finds the first differing byte. If the shorter state is a prefix of the longer, at stops at
    // its length: 10 and 12 bytes with the same start give 10.
    int32_t at = 0;
    while (at < shorter && base[at] == rollback[at]) ++at;
    OutputConsole_Printf("Diff at byte position %d\n", at);
    RollbackReader a(base, static_cast<size_t>(baseLength > 0 ? baseLength : 0));
    RollbackReader b(rollback, static_cast<size_t>(rollbackLength > 0 ? rollbackLength : 0));
    uint64_t frameA = 0, frameB = 0;
    a.U64(&frameA);
    b.U64(&frameB);
    if (frameA != frameB)
        OutputConsole_Printf("Diff in current frame: base: %llu rollback: %llu\n",
                             static_cast<unsigned long long>(frameA),
                             static_cast<unsigned long long>(frameB));
    if (baseLength != rollbackLength)
        OutputConsole_Printf("Diff in state len: base: %d rollback: %d\n", baseLength, rollbackLength);
    // Read only to move both readers on to the instances; the room is not compared.
    int32_t room = 0;
    a.S32(&room);
    b.S32(&room);
    RollbackDetachedInstances listA, listB;
    std::string error;
    if (!Rollback_LoadInstances(a, listA, &error))
        OutputConsole_Printf("Couldn't deserialize orig instances\n");
    if (!Rollback_LoadInstances(b, listB, &error))
        OutputConsole_Printf("Couldn't deserialize rollback instances\n");
    // Instances are paired by position, so one extra instance would shift the later pairs and
    // flood the output with differences between unrelated instances.
    if (listA.Items().size() != listB.Items().size()) {
        OutputConsole_Printf("Diff in number of instances: %d != %d\n",
                             static_cast<int32_t>(listA.Items().size()),
                             static_cast<int32_t>(listB.Items().size()));
    } else {
        for (size_t i = 0; i < listA.Items().size(); ++i)
            RollbackStateDiff_Instances(diff, static_cast<int32_t>(i), listA.Items()[i], listB.Items()[i]);
    }
    OutputConsole_Printf("=========== End Diff ===========\n");
}
