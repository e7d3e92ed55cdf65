/*
 * Turns a byte stream of saved instance records back into instances, variables and nested values.
 * Reading is recursive: a record holds fixed fields and then variables, a variable holds a value,
 * and a value may hold an array or object with more values inside. One RollbackInstanceMap travels
 * through the whole descent and carries the numbered objects, the instance references still to be
 * filled, the nesting depth and the first error. The same readers serve as a dry run when
 * validateOnly is set, parsing the bytes with null targets. A live restore runs that dry run on a
 * copy of the reader, then removes unsaved instances, reads the records, and fills the waiting
 * references last.
 */
#include "multiplayer/rollback_deserialize.h"

#include <cstdarg>
#include <cstdio>
#include <unordered_set>

#include "code/array.h"
#include "code/gc.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "code/value.h"
#include "function/function_type_handlers.h"
#include "multiplayer/rollback_serialize.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "object/instance_map.h"
#include "object/object_table.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/tick.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"

// A failure deep in the recursion often passes through callers that could report too, so the first
// message is kept as the one closest to the cause. The constant false result allows `ok = read ||
// m.Fail(...)`. Messages are cut at 511 characters.
bool RollbackInstanceMap::Fail(const char* format, ...) {
    if (error.empty()) {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        error = text;
    }
    return false;
}

namespace {

// Bits the running engine owns: the restored instance keeps its own.
constexpr uint32_t kEngineOwnedFlags = INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_COLLISION_TREE |
                                       INSTANCE_FLAG_OBJECT_CHANGE | INSTANCE_FLAG_IN_DEACTIVATED_LIST;
// Fewest bytes a variable (slot id and kind word) and a value (kind word) take.
constexpr size_t kMinVariableBytes = 8;
constexpr size_t kMinValueBytes = 4;
constexpr size_t kMinChannelBytes = 13;  // empty name, type, iterations, point count
// Six 4-byte floats, as ReadCurvePoint reads them: 6 * 4 = 24.
constexpr size_t kPointBytes = 24;

const char* kTruncated = "Rollback state ends inside a record (malformed input?).";

// The fields of an instance record, read before any is stored.
struct InstanceFields {
    uint32_t flags;
    int32_t objectIndex, spriteIndex;
    float seqPos, seqLast, seqDir, imageIndex, imageSpeed, xscale, yscale, angle, alpha;
    uint32_t blend;
    int32_t mask;
    float depth;
    // The order is that of the pointer table in ApplyInstanceFields, from x to vspeed; the two
    // must change together.
    float motion[13];
    // Stored as left, right, top, bottom, not in the order left, top, right, bottom.
    float bbox[4];
    int32_t persistent;
    int32_t alarms[INSTANCE_ALARM_COUNT];
    // Zero means no path block follows in the stream, and path below then stays at its initial
    // value.
    int32_t hasPath;
    PathTimeLineState path;
    int16_t mouseOver;
    float lastImageNumber;
};

// The order of reads is the stream layout. The two halves differ: the path part has the current
// position before the previous one, the timeline part has the previous one first.
bool ReadPathBlock(RollbackReader& in, PathTimeLineState& p) {
    return in.S32(&p.pathIndex) && in.F32(&p.pathPosition) && in.F32(&p.pathPositionPrevious) &&
           in.F32(&p.pathSpeed) && in.F32(&p.pathScale) && in.F32(&p.pathOrientation) &&
           in.S32(&p.pathEndAction) && in.F32(&p.pathXOrigin) && in.F32(&p.pathYOrigin) &&
           in.S32(&p.timelineIndex) && in.F32(&p.timelinePositionPrevious) && in.F32(&p.timelinePosition) &&
           in.F32(&p.timelineSpeed);
}

// Once a read fails, ok stays false and the remaining reads are skipped, though the loops still
// run to their end. The caller must then discard f, which is only partly filled.
bool ReadInstanceFields(RollbackReader& in, InstanceFields& f) {
    bool ok = in.U32(&f.flags) && in.S32(&f.objectIndex) && in.S32(&f.spriteIndex);
    for (float* v : {&f.seqPos, &f.seqLast, &f.seqDir, &f.imageIndex, &f.imageSpeed, &f.xscale, &f.yscale,
                     &f.angle, &f.alpha})
        ok = ok && in.F32(v);
    ok = ok && in.U32(&f.blend) && in.S32(&f.mask) && in.F32(&f.depth);
    for (float& v : f.motion) ok = ok && in.F32(&v);
    for (float& v : f.bbox) ok = ok && in.F32(&v);
    ok = ok && in.S32(&f.persistent);
    for (int32_t& alarm : f.alarms) ok = ok && in.S32(&alarm);
    ok = ok && in.S32(&f.hasPath);
    if (ok && f.hasPath != 0) ok = ReadPathBlock(in, f.path);
    return ok && in.S16(&f.mouseOver) && in.F32(&f.lastImageNumber);
}

// A NaN fails both comparisons and comes back unchanged.
float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The caller passes fields that were read in full, so an instance is not left with half a field
// block. The order of the first two steps matters, since linking looks at the merged flags.
void ApplyInstanceFields(CInstance* t, const InstanceFields& f, bool relink) {
    // Takes the saved bits outside the mask and the instance's present bits inside it. If the
    // record says INSTANCE_FLAG_ON_LAYER but the instance is on no layer now, the bit stays clear.
    t->instanceFlags = (f.flags & ~kEngineOwnedFlags) | (t->instanceFlags & kEngineOwnedFlags);
    // The second argument is true for an instance that is not deactivated. It is computed from
    // instanceFlags after the merge above, so it reflects the saved state and not the one before
    // the restore.
    if (relink) t->LinkToObject(f.objectIndex, (t->instanceFlags & INSTANCE_FLAG_DEACTIVATED) == 0);
    t->spriteIndex = f.spriteIndex;
    t->sequencePosition = f.seqPos;
    t->sequencePreviousPosition = f.seqLast;
    t->sequenceDirection = f.seqDir;
    t->imageIndex = f.imageIndex;
    t->imageSpeed = f.imageSpeed;
    t->imageXScale = f.xscale;
    t->imageYScale = f.yscale;
    t->imageAngle = f.angle;
    t->imageAlpha = f.alpha;
    t->imageBlend = f.blend;
    t->maskIndex = f.mask;
    t->depth = f.depth;
    float* motion[13] = {&t->x,         &t->y,         &t->xstart, &t->ystart,   &t->xprevious,
                         &t->yprevious, &t->direction, &t->speed,  &t->friction, &t->gravityDirection,
                         &t->gravity,   &t->hspeed,    &t->vspeed};
    for (int i = 0; i < 13; ++i) *motion[i] = f.motion[i];
    t->bbox.left = f.bbox[0];
    t->bbox.right = f.bbox[1];
    t->bbox.top = f.bbox[2];
    t->bbox.bottom = f.bbox[3];
    // The separate persistent field has the last word over the same bit in the saved flags, which
    // the merge above has already copied.
    if (f.persistent != 0)
        t->instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    else
        t->instanceFlags &= ~INSTANCE_FLAG_PERSISTENT;
    for (int i = 0; i < INSTANCE_ALARM_COUNT; ++i) t->alarms[i] = f.alarms[i];
    if (f.hasPath != 0) {
        PathTimeLineState* p = t->GetPathTimeLine();
        *p = f.path;
        // The struct copy above brought in the raw positions, so the two clamped values must be
        // written after it. A saved position of 1.2 becomes 1.
        p->pathPosition = Clamp01(f.path.pathPosition);
        p->pathPositionPrevious = Clamp01(f.path.pathPositionPrevious);
    }
    t->frameCountSeen = f.lastImageNumber;
    // The collision tree follows the restored position and box.
    t->MarkCollisionDirty();
}

// Shared by instances and by objects nested in values. With a null object the variables are still
// parsed, so the reader ends at the same byte as in a real load.
bool ReadVariables(RollbackInstanceMap& m, RollbackReader& in, CInstance* root, QBObjectBase* object) {
    int32_t count = 0;
    if (!in.S32(&count)) return m.Fail("%s", kTruncated);
    // Dividing the remaining bytes avoids the overflow that multiplying the count could bring.
    // With 80 bytes left, 80 / 8 = 10 variables pass and 11 are refused before the loop starts.
    if (count < 0 || static_cast<size_t>(count) > in.Remaining() / kMinVariableBytes)
        return m.Fail("Variable count %d does not fit the rollback state (malformed input?).", count);
    for (int32_t i = 0; i < count; ++i) {
        if (!RollbackInstanceMap_ReadVariable(m, in, root, object)) return false;
    }
    return true;
}

// Stores object into slot as an object value, with the write barrier.
void StoreObject(RValue* slot, QBObjectBase* container, QBObjectBase* object, uint32_t kind) {
    // Callers that fill a value being read pass slot->kind, which keeps the full kind word from
    // the stream. The slot's former content is overwritten without being released, so it must
    // already be empty.
    slot->obj = object;
    slot->flags = 0;
    slot->kind = kind;
    if (container != nullptr && object != nullptr) GC_WriteBarrier(container, object);
}

// Null is the normal answer while validating, so callers cannot take it as failure. They test
// IsCreatable first and send methods elsewhere, which keeps the default branch out of their way.
QBObjectBase* CreateObject(RollbackInstanceMap& m, int32_t objectKind) {
    switch (objectKind) {
        case OBJECT_KIND_PLAIN: {
            if (m.validateOnly) return nullptr;
            RValue value{};
            value.obj = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
            value.kind = VALUE_OBJECT;
            Object_InitPlainStruct(&value);
            value.obj->className = "___struct___";
            return value.obj;
        }
        case OBJECT_KIND_ARRAY:
            return m.validateOnly ? nullptr : Array_Create();
        case OBJECT_KIND_ANIM_CURVE:
            return m.validateOnly ? nullptr : AnimCurveManager::CreateCurve();
        case OBJECT_KIND_ANIM_CURVE_CHANNEL:
            return m.validateOnly ? nullptr : new CAnimCurveChannel();
        case OBJECT_KIND_CURVE_POINT:
            return m.validateOnly ? nullptr : new CCurvePoint();
        default:
            m.Fail("No idea how to create OBJECT_KIND=%d.", objectKind);
            return nullptr;
    }
}

// Must stay in step with the switch in CreateObject. OBJECT_KIND_METHOD is listed here but not
// there, because ReadMethod makes methods.
bool IsCreatable(int32_t objectKind) {
    return objectKind == OBJECT_KIND_PLAIN || objectKind == OBJECT_KIND_ARRAY ||
           objectKind == OBJECT_KIND_METHOD || objectKind == OBJECT_KIND_ANIM_CURVE ||
           objectKind == OBJECT_KIND_ANIM_CURVE_CHANNEL || objectKind == OBJECT_KIND_CURVE_POINT;
}

// The method a definition names, bound to the container; null when the index names none.
bool ReadMethod(RollbackInstanceMap& m, RollbackReader& in, CInstance* root, QBObjectBase* container,
                RValue* slot) {
    // The stream holds the method's index, a flag, and the bound self if the flag is set. All of
    // them are consumed even when no method results, or the next read would start at the wrong
    // byte.
    int32_t index = 0, hasSelf = 0;
    if (!in.S32(&index)) return m.Fail("%s", kTruncated);
    QBObjectBase* method = nullptr;
    if (!m.validateOnly) {
        RValue args[2]{};
        Value_InitUndefined(&args[0]);
        // The null container skips the write barrier, as args is a local array and not part of a
        // managed object.
        if (container != nullptr) StoreObject(&args[0], nullptr, container, VALUE_OBJECT);
        Value_InitReal(&args[1], index);
        RValue made{};
        Value_InitUndefined(&made);
        F_Method(&made, nullptr, nullptr, 2, args);
        // Anything other than a method object is released, and the slot then receives a null
        // pointer under its object kind.
        if (Value_Kind(&made) == VALUE_OBJECT && made.obj != nullptr &&
            made.obj->objectKind == OBJECT_KIND_METHOD)
            method = made.obj;
        else
            Value_Destroy(&made);
        StoreObject(slot, container, method, slot->kind);
    }
    if (!in.S32(&hasSelf)) return m.Fail("%s", kTruncated);
    auto* ref = static_cast<CScriptRef*>(method);
    // A method with no container came from the shared cache of unbound methods: its bound
    // self is read but not stored, so the cached method stays unbound.
    const bool store = ref != nullptr && container != nullptr;
    RValue scratch{};
    Value_InitUndefined(&scratch);
    // Without a method to store into, the bound self goes to scratch purely to move the reader
    // past it.
    RValue* self = store ? &ref->boundSelf : &scratch;
    if (hasSelf != 0) {
        if (store) Value_SetUndefined(self);
        // Reading the self can create further objects, so the method, or failing that the
        // container, is held as a root for the duration.
        GCRootScope keep(ref != nullptr ? static_cast<QBObjectBase*>(ref) : container);
        if (!RollbackInstanceMap_ReadValue(m, in, root, store ? ref : nullptr, self)) return false;
        // A method's bound self is an object or nothing.
        if (store && Value_Kind(self) != VALUE_OBJECT) Value_SetUndefined(self);
    } else if (store) {
        // F_Method was given the container as self, so a record without a bound self has to clear
        // that binding again.
        Value_SetUndefined(self);
    }
    if (!store) Value_Destroy(&scratch);
    return true;
}

// The reference header of an object of objectKind; *complete is true when no contents
// follow. The slot receives the object.
bool ReadRefHeader(RollbackInstanceMap& m, RollbackReader& in, CInstance* root, QBObjectBase* container,
                   RValue* slot, int32_t objectKind, bool* complete) {
    // The reference kind decides what follows: DEFINE carries an id and then contents, BACK an id
    // only, NEW contents without an id.
    uint8_t refKind = 0;
    int32_t refId = 0;
    *complete = true;
    if (!in.U8(&refKind)) return m.Fail("%s", kTruncated);
    switch (refKind) {
        case ROLLBACK_REF_DEFINE: {
            if (!in.S32(&refId)) return m.Fail("%s", kTruncated);
            // Checked before anything is made, so the dry run refuses an unknown kind just as a
            // real load does.
            if (!IsCreatable(objectKind)) return m.Fail("No idea how to create OBJECT_KIND=%d.", objectKind);
            if (objectKind == OBJECT_KIND_METHOD) {
                if (!ReadMethod(m, in, root, container, slot)) return false;
            } else {
                QBObjectBase* made = CreateObject(m, objectKind);
                if (!m.validateOnly) StoreObject(slot, container, made, slot->kind);
            }
            // The id is registered before the caller reads the contents of an array or struct, so
            // an array that contains itself can name its own id. An id defined twice stands for
            // the later object from then on.
            m.kinds[refId] = objectKind;
            // Filled together with kinds outside the dry run, so an id found in kinds also has an
            // entry here. That entry may be null, when a method index named nothing.
            if (!m.validateOnly) m.objects[refId] = slot->obj;
            *complete = false;
            return true;
        }
        case ROLLBACK_REF_BACK: {
            // A back reference works only after its definition in the stream, since the lookup
            // sees just the ids met so far.
            if (!in.S32(&refId)) return m.Fail("%s", kTruncated);
            const auto kind = m.kinds.find(refId);
            if (kind == m.kinds.end()) return m.Fail("RefID %d has no object (malformed input?).", refId);
            // A back reference must name an object of the kind the value holds.
            if (kind->second != objectKind)
                return m.Fail("RefID %d names an object of kind %d, not %d (malformed input?).", refId,
                              kind->second, objectKind);
            // In the dry run objects is empty, so the check has to stop at the recorded kind.
            if (m.validateOnly) return true;
            QBObjectBase* shared = m.objects[refId];
            StoreObject(slot, container, shared, slot->kind);
            // A second value holding an array shares it as a copy of the value would.
            if (objectKind == OBJECT_KIND_ARRAY && shared != nullptr)
                Value_TakeArrayReference(static_cast<RefDynamicArrayOfRValue*>(shared));
            return true;
        }
        case ROLLBACK_REF_ROOT:
            if (objectKind == OBJECT_KIND_ARRAY || root == nullptr)
                return m.Fail("Invalid ReferenceKind %d (malformed input?).", refKind);
            if (!m.validateOnly) StoreObject(slot, container, root, slot->kind);
            return true;
        case ROLLBACK_REF_NEW: {
            // An object without an id cannot be named again by a later back reference. Methods are
            // refused here, so they can come only through DEFINE or BACK.
            if (objectKind == OBJECT_KIND_METHOD || !IsCreatable(objectKind))
                return m.Fail("No idea how to create OBJECT_KIND=%d.", objectKind);
            QBObjectBase* made = CreateObject(m, objectKind);
            if (!m.validateOnly) StoreObject(slot, container, made, slot->kind);
            *complete = false;
            return true;
        }
        default:
            return m.Fail("Invalid ReferenceKind %d (malformed input?).", refKind);
    }
}

bool ReadArray(RollbackInstanceMap& m, RollbackReader& in, CInstance* root, QBObjectBase* container,
               RValue* slot) {
    bool complete = true;
    if (!ReadRefHeader(m, in, root, container, slot, OBJECT_KIND_ARRAY, &complete)) return false;
    if (complete) return true;
    int32_t length = 0;
    if (!in.S32(&length)) return m.Fail("%s", kTruncated);
    // An element takes at least its 4-byte kind word, so with 40 bytes left a length of 10 passes
    // and 11 is refused before Array_Grow is asked for memory.
    if (length < 0 || static_cast<size_t>(length) > in.Remaining() / kMinValueBytes)
        return m.Fail("Array length %d does not fit the rollback state (malformed input?).", length);
    auto* array = static_cast<RefDynamicArrayOfRValue*>(
        m.validateOnly ? nullptr : static_cast<QBObjectBase*>(slot->arr));
    // The array reaches its full length before the first element is read. Element pointers handed
    // to the reader may be kept in m.pending, and this loop does no further growing that could
    // disturb them.
    if (array != nullptr && !Array_Grow(array, length))
        return m.Fail("Array of length %d cannot be made.", length);
    GCRootScope keep(array);
    for (int32_t i = 0; i < length; ++i) {
        // Used only when there is no array. It is released after its element, so a long array does
        // not pile up temporary values in the dry run.
        RValue scratch{};
        RValue* element = array != nullptr ? Array_GetElementPtr(array, i) : &scratch;
        if (!RollbackInstanceMap_ReadValue(m, in, root, array, element)) return false;
        if (array == nullptr) Value_Destroy(&scratch);
    }
    return true;
}

// All six floats are read before any is stored, so a truncated point keeps its former values.
bool ReadCurvePoint(RollbackInstanceMap& m, RollbackReader& in, CCurvePoint* point) {
    float v[6];
    for (float& f : v) {
        if (!in.F32(&f)) return m.Fail("%s", kTruncated);
    }
    if (point != nullptr) {
        point->posx = v[0];
        point->value = v[1];
        point->handleInX = v[2];
        point->handleInY = v[3];
        point->handleOutX = v[4];
        point->handleOutY = v[5];
    }
    return true;
}

// minBytes must be the smallest size of one item and not zero. With 50 bytes left and 24 per
// point, 50 / 24 = 2 points pass and 3 are refused.
bool ReadCount(RollbackInstanceMap& m, RollbackReader& in, size_t minBytes, int32_t* count) {
    if (!in.S32(count)) return m.Fail("%s", kTruncated);
    if (*count < 0 || static_cast<size_t>(*count) > in.Remaining() / minBytes)
        return m.Fail("Count %d does not fit the rollback state (malformed input?).", *count);
    return true;
}

// Points inside a channel are bare floats, without the reference header and variables that a curve
// point has when it is an object value of its own.
bool ReadCurveChannel(RollbackInstanceMap& m, RollbackReader& in, CAnimCurveChannel* channel) {
    std::string name;
    int32_t type = 0, iterations = 0, count = 0;
    if (!in.String(&name) || !in.S32(&type) || !in.S32(&iterations)) return m.Fail("%s", kTruncated);
    if (!ReadCount(m, in, kPointBytes, &count)) return false;
    if (channel != nullptr) {
        channel->name = name;
        channel->type = type;
        channel->iterations = iterations;
    }
    for (int32_t i = 0; i < count; ++i) {
        CCurvePoint* point = channel != nullptr ? new CCurvePoint() : nullptr;
        // The point joins the channel before its data is read, so a refusal halfway leaves it held
        // by the channel and not lost.
        if (channel != nullptr) channel->AppendPoint(point);
        if (!ReadCurvePoint(m, in, point)) return false;
    }
    return true;
}

bool ReadCurve(RollbackInstanceMap& m, RollbackReader& in, CAnimCurve* curve) {
    std::string name;
    int32_t count = 0, asset = 0;
    if (!in.String(&name)) return m.Fail("%s", kTruncated);
    // The asset flag still lies ahead here, so its 4 bytes count towards the space for channels.
    // The bound is slightly generous, and the reads inside the channels catch the rest.
    if (!ReadCount(m, in, kMinChannelBytes, &count)) return false;
    if (!in.S32(&asset)) return m.Fail("%s", kTruncated);
    if (curve != nullptr) {
        curve->name = name;
        curve->fromDataFile = asset != 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        CAnimCurveChannel* channel = curve != nullptr ? new CAnimCurveChannel() : nullptr;
        if (curve != nullptr) curve->AppendChannel(channel);
        // Like points in a channel, channels in a curve come without a reference header or
        // variables, so ReadCurveChannel is called directly and not through ReadObjectValue.
        if (!ReadCurveChannel(m, in, channel)) return false;
    }
    return true;
}

bool ReadObjectValue(RollbackInstanceMap& m, RollbackReader& in, CInstance* root, QBObjectBase* container,
                     RValue* slot) {
    int32_t isNull = 0, objectKind = 0;
    if (!in.S32(&isNull)) return m.Fail("%s", kTruncated);
    // A null object ends here: the slot keeps its object kind with the null pointer that
    // RollbackInstanceMap_ReadValue gave it.
    if (isNull != 0) return true;
    if (!in.S32(&objectKind)) return m.Fail("%s", kTruncated);
    // Instances are stored by id and object index, not by content, so a reference to one does not
    // pull its record into the recursion.
    if (objectKind == OBJECT_KIND_INSTANCE) {
        int32_t id = 0, objectIndex = 0;
        if (!in.S32(&id) || !in.S32(&objectIndex)) return m.Fail("%s", kTruncated);
        if (m.validateOnly) {
            // The check notes every instance named, so a restore can tell before it starts
            // whether each will be found.
            if (id != -1) m.pending.push_back({nullptr, nullptr, id, objectIndex});
            return true;
        }
        // An id of -1 stands for root, the instance whose record is being read, and needs no
        // lookup.
        if (id == -1) {
            StoreObject(slot, container, root, slot->kind);
            return true;
        }
        // An id that is not found leaves the slot null and queues it for
        // RollbackInstanceMap_ResolvePending. Slot and container must therefore stay valid until
        // that call.
        CInstance* found = Instance_FindById(id);
        if (found != nullptr)
            StoreObject(slot, container, found, slot->kind);
        else
            m.pending.push_back({container, slot, id, objectIndex});
        return true;
    }
    bool complete = true;
    if (!ReadRefHeader(m, in, root, container, slot, objectKind, &complete)) return false;
    if (complete) return true;
    // Null in the dry run, and also in a real load when a method index named nothing. The
    // variables are then still parsed and dropped.
    QBObjectBase* object = m.validateOnly ? nullptr : slot->obj;
    GCRootScope keep(object);
    // The curve kinds have their own data ahead of the variables. Plain structs and methods go
    // straight to the variables.
    bool ok = true;
    if (objectKind == OBJECT_KIND_ANIM_CURVE) ok = ReadCurve(m, in, static_cast<CAnimCurve*>(object));
    if (objectKind == OBJECT_KIND_ANIM_CURVE_CHANNEL)
        ok = ReadCurveChannel(m, in, static_cast<CAnimCurveChannel*>(object));
    if (objectKind == OBJECT_KIND_CURVE_POINT) ok = ReadCurvePoint(m, in, static_cast<CCurvePoint*>(object));
    return ok && ReadVariables(m, in, root, object);
}

// Fields come first and variables after, with the instance passed both as root and as the object
// being filled. A null instance only parses the bytes. A refusal in the variables leaves the
// fields already applied.
bool ReadInstanceRecord(RollbackInstanceMap& m, RollbackReader& in, CInstance* instance, bool relink) {
    InstanceFields f{};
    if (!ReadInstanceFields(in, f)) return m.Fail("%s", kTruncated);
    if (instance != nullptr) ApplyInstanceFields(instance, f, relink);
    // Detached copies name their saved object but never join its instance lists.
    if (instance != nullptr && m.detached) instance->objectIndex = f.objectIndex;
    GCRootScope keep(instance);
    return ReadVariables(m, in, instance, instance);
}

// Puts a restored instance back on the layer its record names when it left it.
void RestoreLayer(CInstance* instance) {
    // The wanted layer is the one in instance->layerId, which ReadInstanceFields does not read; -1
    // means none.
    if (instance->layerId == -1) return;
    CLayer* recorded = Layer_GetFromID(g_CurrentRoom, instance->layerId);
    if (recorded == nullptr) return;
    const int32_t holder = Layer_GetInstanceLayerID(g_CurrentRoom, instance->id);
    if (holder != instance->layerId) {
        // The field is first set to the layer that really holds the instance, so the move starts
        // from a true value. With layerId 7 and holder 3, it becomes 3 and the instance is then
        // added to layer 7.
        instance->layerId = holder;
        Layer_AddInstanceToLayer(g_CurrentRoom, recorded, instance);
    }
}

// Destroys the managed instances of the room that the state does not hold.
void RemoveUnsavedInstances(const std::unordered_set<int32_t>& saved,
                            std::unordered_map<int32_t, CInstance*>* live) {
    // Destroying changes the list being walked, so the instances are collected first and destroyed
    // after the walk.
    std::vector<CInstance*> doomed;
    for (CInstance* in = g_CurrentRoom->activeList.first; in != nullptr; in = in->next) {
        if ((in->instanceFlags & INSTANCE_FLAG_MANAGED) == 0) continue;
        // Tested before the pending destroy, so a saved instance is kept for reuse even when it is
        // waiting to be destroyed. The live map filled here is what the restore looks ids up in.
        if (saved.count(in->id) != 0) {
            (*live)[in->id] = in;
            continue;
        }
        // These are left to the destroy already scheduled for them. At frame 100, one dated 100 is
        // skipped, while one dated 101 is destroyed now.
        const bool pendingOld = (in->instanceFlags & INSTANCE_FLAG_DESTROY_PENDING) != 0 &&
                                in->destroyPendingFrame <= Rollback_GetFrame();
        if (!pendingOld) doomed.push_back(in);
    }
    for (CInstance* in : doomed) Instance_DestroyWithEvents(in, false);
}

}  // namespace

bool Rollback_ParseIdList(const uint8_t* list, int32_t size, std::vector<int32_t>* ids) {
    ids->clear();
    // No list at all is a success with no ids. A negative size differs: it becomes an empty reader
    // below, the count cannot be read, and the answer is false.
    if (list == nullptr || size == 0) return true;
    RollbackReader in(list, static_cast<size_t>(size > 0 ? size : 0));
    int32_t count = 0;
    // The 4 is the size of one id. A 12-byte list with count 2 passes, as 8 bytes remain after the
    // count; count 3 is refused. The bound also makes the unchecked reads below certain to
    // succeed.
    if (!in.S32(&count) || count < 0 || static_cast<size_t>(count) > in.Remaining() / 4) return false;
    ids->resize(static_cast<size_t>(count));
    for (int32_t& id : *ids) in.S32(&id);
    return true;
}

bool RollbackInstanceMap_ReadVariable(RollbackInstanceMap& m, RollbackReader& in, CInstance* root,
                                      QBObjectBase* object) {
    int32_t slotId = 0;
    if (!in.S32(&slotId)) return m.Fail("%s", kTruncated);
    if (slotId < 0) return m.Fail("Invalid slot id %d in rollback data (malformed input?).", slotId);
    if (object == nullptr) {
        // No object to store into, so the value is parsed into a temporary and released, whether
        // or not it was well formed.
        RValue scratch{};
        const bool ok = RollbackInstanceMap_ReadValue(m, in, root, nullptr, &scratch);
        Value_Destroy(&scratch);
        return ok;
    }
    // The upper bound applies only when the object already has slots. Without them FindOrAllocSlot
    // decides, and its null answer is refused too.
    if (object->slots != nullptr && static_cast<uint32_t>(slotId) >= object->slotCount)
        return m.Fail("Invalid slot id %d in rollback data (malformed input?).", slotId);
    RValue* cell = object->FindOrAllocSlot(slotId);
    if (cell == nullptr) return m.Fail("Invalid slot id %d in rollback data (malformed input?).", slotId);
    // RollbackInstanceMap_ReadValue gives up before touching the value if the kind word is cut
    // off, so the cell is made a proper undefined value first.
    Value_SetUndefined(cell);
    GCRootScope keep(object);
    return RollbackInstanceMap_ReadValue(m, in, root, object, cell);
}

// Value must be initialised, because its old content is released. That happens once the kind word
// has been read, so a stream ending right there leaves the value as it was.
bool RollbackInstanceMap_ReadValue(RollbackInstanceMap& m, RollbackReader& in, CInstance* root,
                                   QBObjectBase* container, RValue* value) {
    uint32_t word = 0;
    if (!in.U32(&word)) return m.Fail("%s", kTruncated);
    Value_Destroy(value);
    value->i64 = 0;
    value->flags = 0;
    // The whole word is kept, including bits outside VALUE_KIND_MASK, while the switch looks at
    // the masked part only.
    value->kind = word;
    // Arrays, objects and bound selves all come back through this function, so this one counter
    // limits the recursion. Level 512 is accepted and level 513 refused, which keeps a deeply
    // nested state from exhausting the stack.
    if (++m.depth > ROLLBACK_MAX_DEPTH) {
        value->kind = VALUE_UNDEFINED;
        return m.Fail("Rollback state nests deeper than %d (malformed input?).", ROLLBACK_MAX_DEPTH);
    }
    bool ok = true;
    switch (word & VALUE_KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            ok = in.F64(&value->real) || m.Fail("%s", kTruncated);
            break;
        case VALUE_STRING: {
            std::string text;
            ok = in.String(&text) || m.Fail("%s", kTruncated);
            // Until a string really exists the value is marked undefined, so releasing it cannot
            // touch a missing string. The saved kind word returns once the text is stored, and in
            // the dry run it stays undefined.
            value->kind = VALUE_UNDEFINED;
            if (ok && !m.validateOnly) Value_InitString(value, text.c_str());
            if (ok && !m.validateOnly) value->kind = word;
            break;
        }
        case VALUE_ARRAY:
            value->arr = nullptr;
            ok = ReadArray(m, in, root, container, value);
            break;
        case VALUE_PTR:
        case VALUE_INT64: {
            uint64_t bits = 0;
            ok = in.U64(&bits) || m.Fail("%s", kTruncated);
            value->i64 = static_cast<int64_t>(bits);
            break;
        }
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            break;
        case VALUE_OBJECT:
            value->obj = nullptr;
            ok = ReadObjectValue(m, in, root, container, value);
            break;
        case VALUE_INT32:
            ok = in.S32(&value->i32) || m.Fail("%s", kTruncated);
            break;
        case VALUE_REF: {
            int32_t number = 0;
            ok = in.S32(&number) || m.Fail("%s", kTruncated);
            // With saved ids present, the number is a record position and not an id. For ids
            // {100004, 100009}, number 1 becomes 100009 and number 2 is refused. With no ids the
            // number is used as it stands.
            if (ok && !m.ids.empty()) {
                const int32_t count = static_cast<int32_t>(m.ids.size());
                if (number < 0 || number >= count)
                    ok = m.Fail(
                        "Instance mapping is enabled but we tried to deserialise an out of range index. %d "
                        "is "
                        "not in [0, %d].",
                        number, count);
                else
                    number = m.ids[static_cast<size_t>(number)];
            }
            // The step through uint32_t stops a negative number from spreading its sign into the
            // upper half: -1 gives 0x7FF80000FFFFFFFF.
            value->i64 = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(number)) |
                                              0x7FF8000000000000ull);
            break;
        }
        default:
            ok = m.Fail("Invalid RValue in deserialisation.");
            break;
    }
    --m.depth;
    // A pointer kind from elsewhere never becomes a live pointer.
    if (Value_Kind(value) == VALUE_PTR) value->flags = 0;
    // After a refusal, a counted kind with no pointer behind it becomes undefined. A null object
    // that was read successfully keeps its kind.
    if (!ok && Value_IsCountedKind(value->kind) && value->ptr == nullptr) value->kind = VALUE_UNDEFINED;
    return ok;
}

// Run this after the last record. Entries from a dry run have a null location and must not be
// passed here. It stops at the first id not found, with the earlier references already filled.
bool RollbackInstanceMap_ResolvePending(RollbackInstanceMap& m) {
    for (const RollbackInstanceMap::Pending& p : m.pending) {
        CInstance* found = Instance_FindById(p.id);
        if (found == nullptr) {
            const char* name = Object_GetName(p.objectIndex);
            return m.Fail("Couldn't find instance %d of object %d (%s) referenced in rollback data.", p.id,
                          p.objectIndex, name != nullptr ? name : "<undefined>");
        }
        StoreObject(p.location, p.container, found, p.location->kind);
    }
    return true;
}

bool RollbackInstanceMap_ReadObject(RollbackInstanceMap& m, RollbackReader& in, CInstance* instance,
                                    bool relink) {
    // References queued during this call stay in m.pending; the caller must run
    // RollbackInstanceMap_ResolvePending to fill them.
    return ReadInstanceRecord(m, in, instance, relink);
}

namespace {

// Checks an instance section; named receives the instances its object values name.
bool CheckSection(RollbackReader& in, const std::vector<int32_t>& ids, std::string* error,
                  std::vector<RollbackInstanceMap::Pending>* named) {
    RollbackInstanceMap m(ids);
    m.validateOnly = true;
    int32_t count = 0;
    bool ok = in.S32(&count) || m.Fail("%s", kTruncated);
    // ROLLBACK_INSTANCE_RECORD_SIZE serves as the least size of a record, which limits the loop
    // below before it begins.
    if (ok && (count < 0 || static_cast<size_t>(count) > in.Remaining() / ROLLBACK_INSTANCE_RECORD_SIZE))
        ok = m.Fail("Instance count %d does not fit the rollback state (malformed input?).", count);
    // Records carry no id and are matched to ids by position, so a differing count would pair
    // records with the wrong instances. An empty id list skips the test.
    if (ok && !ids.empty() && count != static_cast<int32_t>(ids.size()))
        ok = m.Fail("Instance count %d does not match the %d saved ids (malformed input?).", count,
                    static_cast<int32_t>(ids.size()));
    for (int32_t i = 0; ok && i < count; ++i) ok = ReadInstanceRecord(m, in, nullptr, false);
    if (!ok && error != nullptr) *error = m.error;
    if (named != nullptr) *named = std::move(m.pending);
    return ok;
}

// Whether the restore will destroy a live instance: managed, not saved, and not waiting
// for a deferred destroy dated at or before the current frame.
bool WillBeDestroyed(const CInstance* in, const std::unordered_set<int32_t>& saved) {
    // This predicts what RemoveUnsavedInstances will do, so the two conditions must be changed
    // together. If they drift apart, a state could pass the check and then lose an instance it
    // refers to.
    if ((in->instanceFlags & INSTANCE_FLAG_MANAGED) == 0 || saved.count(in->id) != 0) return false;
    return (in->instanceFlags & INSTANCE_FLAG_DESTROY_PENDING) == 0 ||
           in->destroyPendingFrame > Rollback_GetFrame();
}

// An instance an object value names must still exist once the restore is done; otherwise
// the state is refused before anything changes.
bool CheckNamedInstances(const std::vector<RollbackInstanceMap::Pending>& named,
                         const std::unordered_set<int32_t>& saved, std::string* error) {
    for (const RollbackInstanceMap::Pending& p : named) {
        const CInstance* found = Instance_FindById(p.id);
        if (found != nullptr && !WillBeDestroyed(found, saved)) continue;
        // A throwaway map, used only for the message formatting in Fail.
        RollbackInstanceMap report({});
        const char* name = Object_GetName(p.objectIndex);
        report.Fail("Couldn't find instance %d of object %d (%s) referenced in rollback data.", p.id,
                    p.objectIndex, name != nullptr ? name : "<undefined>");
        if (error != nullptr) *error = report.error;
        return false;
    }
    return true;
}

}  // namespace

bool Rollback_CheckInstances(RollbackReader& in, const std::vector<int32_t>& ids, std::string* error) {
    // The caller's own reader is advanced over the section. The ids here come without the leading
    // count that Rollback_RestoreInstances expects in its list.
    return CheckSection(in, ids, error, nullptr);
}

bool Rollback_RestoreInstances(RollbackReader& in, const std::vector<int32_t>* idList, std::string* error) {
    std::vector<int32_t> ids;
    if (idList != nullptr && !idList->empty()) {
        // The first element counts the rest: {2, 100004, 100009} has size 3, and 3 - 1 = 2
        // matches. The list from Rollback_ParseIdList has that count removed and does not fit
        // here.
        if ((*idList)[0] != static_cast<int32_t>(idList->size()) - 1) {
            if (error != nullptr)
                *error = "The instance id list does not hold its count of ids (malformed input?).";
            return false;
        }
        ids.assign(idList->begin() + 1, idList->end());
    }
    std::vector<RollbackInstanceMap::Pending> named;
    {
        // The check works on a copy, so the original reader still stands at the instance count for
        // the real pass.
        RollbackReader check = in;
        if (!CheckSection(check, ids, error, &named)) return false;
    }
    if (g_CurrentRoom == nullptr) {
        if (error != nullptr) *error = "No current room to restore the rollback state into.";
        return false;
    }
    const std::unordered_set<int32_t> saved(ids.begin(), ids.end());
    // Must come before RemoveUnsavedInstances, the first step that changes the room.
    if (!CheckNamedInstances(named, saved, error)) return false;
    std::unordered_map<int32_t, CInstance*> live;
    RemoveUnsavedInstances(saved, &live);

    RollbackInstanceMap m(ids);
    int32_t count = 0;
    in.S32(&count);
    // With a list, the number of ids decides, and CheckSection has matched it to the count unless
    // the ids are empty. Without a list nothing can be matched, so the count decides and every
    // record makes a new instance.
    const int32_t records = idList != nullptr || count == 0 ? static_cast<int32_t>(ids.size()) : count;
    for (int32_t i = 0; i < records; ++i) {
        CInstance* instance = nullptr;
        const auto found =
            i < static_cast<int32_t>(ids.size()) ? live.find(ids[static_cast<size_t>(i)]) : live.end();
        const bool reused = found != live.end();
        if (reused) {
            instance = found->second;
        } else {
            // Made without an object, so the record is read with relink set and
            // ApplyInstanceFields links it to the saved one. A reused instance keeps the link it
            // has.
            instance = g_CurrentRoom->CreateInstance(0.0f, 0.0f, -1);
        }
        if (!ReadInstanceRecord(m, in, instance, !reused)) {
            if (error != nullptr) *error = m.error;
            return false;
        }
        if (reused) RestoreLayer(instance);
    }
    const bool ok = RollbackInstanceMap_ResolvePending(m);
    if (!ok && error != nullptr) *error = m.error;
    return ok;
}

RollbackDetachedInstances::~RollbackDetachedInstances() {
    // Pops as many roots as Add pushed, before the instances are destroyed. Roots pushed by others
    // after an Add must be gone by now, or the wrong ones would be popped.
    GCRoot_Pop(static_cast<int>(items_.size()));
    for (CInstance* instance : items_) Instance_Destroy(instance);
}

CInstance* RollbackDetachedInstances::Add() {
    auto* instance = new CInstance(0.0f, 0.0f, 0, -1, false);
    // Rooted at once, because reading its variables creates further objects while no room holds
    // the instance.
    GCRoot_Push(instance);
    items_.push_back(instance);
    return instance;
}

bool Rollback_LoadInstances(RollbackReader& in, RollbackDetachedInstances& out, std::string* error) {
    // No ids are given, so reference numbers are kept unmapped. There is no dry run either: after
    // a refusal, out still holds the instances read so far and the one that failed.
    RollbackInstanceMap m({});
    m.detached = true;
    int32_t count = 0;
    bool ok = in.S32(&count) || m.Fail("%s", kTruncated);
    if (ok && (count < 0 || static_cast<size_t>(count) > in.Remaining() / ROLLBACK_INSTANCE_RECORD_SIZE))
        ok = m.Fail("Instance count %d does not fit the rollback state (malformed input?).", count);
    for (int32_t i = 0; ok && i < count; ++i) {
        CInstance* instance = out.Add();
        // Pending references are not resolved afterwards and stay null. An id that is found at
        // once does point to the live instance, not to its detached copy.
        ok = ReadInstanceRecord(m, in, instance, false);
    }
    if (!ok && error != nullptr) *error = m.error;
    return ok;
}

bool Rollback_ReadSingleValue(RollbackReader& in, RValue* out, std::string* error) {
    RollbackInstanceMap m({});
    // With no root, an instance id of -1 yields a null object. The old content of out is released
    // during the read, so out must be initialised.
    const bool ok = RollbackInstanceMap_ReadValue(m, in, nullptr, nullptr, out);
    if (!ok && error != nullptr) *error = m.error;
    return ok;
}
