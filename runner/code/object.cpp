#include "code/object.h"

#include <exception>
#include <memory>
#include <new>
#include <typeinfo>

#include "code/array.h"
#include "code/gc.h"
#include "code/gc_free_batch.h"
#include "code/member_names.h"
#include "code/method_call.h"
#include "code/object_container.h"
#include "code/object_member_layout.h"
#include "code/object_table.h"
#include "code/property.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "code/temp_arena.h"
#include "code/value.h"
#include "code/value_cell_pool.h"
#include "code/var_hash_map.h"
#include "code/weak_ref.h"

static const char* const kTagCodeMain = "Files/Code/Code_Main";
// Capacity of a new member map (threshold 4).
static constexpr uint32_t kMemberMapCapacity = 8;
// Member maps up to this capacity are kept empty for reuse when asked.
static constexpr uint32_t kKeptMapCapacity = 8;

static bool s_gameRunning = true;

void Object_SetGameRunning(bool running) {
    s_gameRunning = running;
}

bool Object_IsGameRunning() {
    return s_gameRunning;
}

void Object_Register(QBObjectBase* object, int32_t kind) {
    object->objectKind = kind;
    GCObjectTable_Add(object);
    GC_AdoptNewObject(object);
}

void Object_Delete(QBObjectBase* object) {
    std::unique_ptr<QBObjectBase> last(object);
}

// The most links a prototype walk follows: a chain holds each object at most once, so
// more links than objects mean a cycle, which must not hang a lookup. (The margin covers
// objects that are not registered.)
static uint32_t PrototypeWalkLimit() {
    return static_cast<uint32_t>(GCObjectTable_LiveCount()) + 64;
}

QBObjectBase* Value_ReferencedObject(const RValue* v) {
    switch (Value_Kind(v)) {
        case VALUE_OBJECT:
        case VALUE_ACCESSOR:
            return v->obj;
        case VALUE_ARRAY:
            return v->arr;
        default:
            return nullptr;
    }
}

QBObjectBase::QBObjectBase(uint32_t /*slotCount*/, uint32_t defaultKind)
    : creationCounter(GC_GetCollectionCounter()), defaultMemberKind(defaultKind) {}

QBObjectBase::~QBObjectBase() {
    // Objects released through Free or ThreadFree arrive here already empty.
    if (weakRefs != nullptr) QBObjectBase::ClearWeakRefs();
    FreeMembers(false, nullptr);
}

void QBObjectBase::CreateVarMap() {
    if (members == nullptr) members = new VarHashMap(kMemberMapCapacity);
}

// A pool cell made a value of the object's default member kind with a null payload.
static void Object_InitCellValue(const QBObjectBase* object, RValue* cell) {
    cell->i64 = 0;
    cell->flags = 0;
    cell->kind = object->defaultMemberKind;
}

// A new pool cell of the object's default member kind with a null payload, or null.
static RValue* Object_NewCellValue(const QBObjectBase* object) {
    RValue* cell = VarPool_Alloc();
    if (cell == nullptr) return nullptr;
    Object_InitCellValue(object, cell);
    return cell;
}

// A new own cell for id, which the object's member map (made) does not hold: a pool cell
// of the default member kind with a null payload. Null only when memory runs out.
static RValue* Object_NewOwnCell(QBObjectBase* object, int32_t id) {
    VarHashMap* map = object->members;
    RValue* cell = Object_NewCellValue(object);
    if (cell == nullptr) return nullptr;
    if (!map->InsertNew(id, cell)) {  // the map could not grow: give the cell back
        VarPool_Free(cell, nullptr);
        return nullptr;
    }
    return cell;
}

// The own member cell of id, made when absent. (The body of GetOwnVarRef, called directly
// where the base behaviour is meant, so the member accesses of compiled code take no
// virtual call.)
static RValue* Object_OwnCell(QBObjectBase* object, int32_t id) {
    if (object->members == nullptr) object->CreateVarMap();
    RValue* cell = object->members->Find(id);
    return cell != nullptr ? cell : Object_NewOwnCell(object, id);
}

RValue* QBObjectBase::GetOwnVarRef(int32_t id) {
    return Object_OwnCell(this, id);
}

RValue* QBObjectBase::GetVarRef(int32_t id) {
    CreateVarMap();
    RValue* cell = members->Find(id);
    if (cell == nullptr) {
        uint32_t links = PrototypeWalkLimit();
        for (QBObjectBase* p = prototype; p != nullptr && links-- > 0; p = p->prototype) {
            if (p->members == nullptr) continue;
            cell = p->members->Find(id);
            if (cell != nullptr) break;
        }
    }
    if (cell == nullptr) return GetOwnVarRef(id);
    if (!Value_IsPropertyObject(cell)) return cell;
    // A computed member: its getter's result lives in a frame-temporary cell.
    RValue* temp = TempArena_AllocValue();
    if (temp == nullptr) return nullptr;
    Array_AccessElement(temp, cell, this, ARRAY_NO_INDEX, false, false);
    return temp;
}

RValue* QBObjectBase::FindOrAllocSlot(int32_t id) {
    if (slots != nullptr && id >= 0 && static_cast<uint32_t>(id) < slotCount) return &slots[id];
    return Object_OwnCell(this, id);
}

RValue* QBObjectBase::AllocAbsentSlot(int32_t id) {
    if (slots != nullptr && id >= 0 && static_cast<uint32_t>(id) < slotCount) return &slots[id];
    if (members == nullptr) CreateVarMap();
    return Object_NewOwnCell(this, id);
}

// True when the object's member map is where one by one insertions would start from: none
// yet, or the empty map of capacity 8 a parked struct keeps.
static bool Object_MapAtStart(const QBObjectBase* object) {
    const VarHashMap* map = object->members;
    return map == nullptr || (map->count == 0 && map->capacity == kMemberMapCapacity);
}

// The member map for a layout of the given capacity (the object's map is at its start): the
// object's own when the layout stays within capacity 8, else a new map of the layout's
// capacity in its place. Null when memory runs out.
static VarHashMap* Object_MapForLayout(QBObjectBase* object, uint32_t capacity) {
    if (capacity == kMemberMapCapacity) {
        object->CreateVarMap();
        return object->members;
    }
    std::unique_ptr<VarHashMap> sized(VarHashMap_New(capacity));
    if (sized == nullptr || sized->capacity != capacity) return nullptr;
    std::unique_ptr<VarHashMap> previous(object->members);
    object->members = sized.release();
    return object->members;
}

static_assert(sizeof(RValue) == VarHashMap::kCellBytes, "a lent cell holds one value");

// Fills a new map of a layout's capacity above 8, which the object already holds empty,
// with cells it lends itself (VarHashMap::LentCellStorage), one after another beside its
// head; false (nothing made) when it cannot lend that many.
static bool Object_FillWithLentCells(QBObjectBase* object, VarHashMap* map, const ObjectMemberLayout& layout,
                                     const int32_t* ids, uint32_t count, RValue** cells) {
    if (map->count != 0 || count > map->LendableCells()) return false;
    for (uint32_t i = 0; i < count; ++i) {
        cells[i] = ::new (map->LentCellStorage(i)) RValue;
        Object_InitCellValue(object, cells[i]);
        map->StoreLaidOut(layout.entries[i], ids[i], cells[i]);
    }
    map->NoteLentRun(ObjectMemberLayout_LentRun(&layout));
    return true;
}

// Fills the object's member map from a layout of ids; false (nothing made) when the
// object cannot take it that way.
static bool Object_AllocByLayout(QBObjectBase* object, const int32_t* ids, uint32_t count, RValue** cells) {
    if (object->slots != nullptr || !Object_MapAtStart(object)) return false;
    const ObjectMemberLayout* layout = ObjectMemberLayout_Find(ids, count);
    if (layout == nullptr) return false;
    // A map of its own capacity (made empty here) lends up to 8 cells: no pool cell needed.
    if (layout->capacity > kMemberMapCapacity && count <= VarHashMap::kLendableCells) {
        VarHashMap* map = Object_MapForLayout(object, layout->capacity);
        return map != nullptr && Object_FillWithLentCells(object, map, *layout, ids, count, cells);
    }
    // Every cell first, in one go: a layout with an entry missing would hide the entries
    // after it.
    const auto wanted = static_cast<int32_t>(count);
    const int32_t made = VarPool_AllocMany(cells, wanted);
    for (int32_t i = 0; i < made; ++i) Object_InitCellValue(object, cells[i]);
    if (made < wanted) {
        for (int32_t i = 0; i < made; ++i) VarPool_Free(cells[i], nullptr);
        return false;
    }
    VarHashMap* map = Object_MapForLayout(object, layout->capacity);
    if (map == nullptr) {
        for (uint32_t i = 0; i < count; ++i) VarPool_Free(cells[i], nullptr);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) map->StoreLaidOut(layout->entries[i], ids[i], cells[i]);
    return true;
}

void QBObjectBase::AllocAbsentSlots(const int32_t* ids, uint32_t count, RValue** cells) {
    if (Object_AllocByLayout(this, ids, count, cells)) return;
    for (uint32_t i = 0; i < count; ++i) cells[i] = ids[i] < 0 ? nullptr : AllocAbsentSlot(ids[i]);
}

RValue* QBObjectBase::FindOwnVar(int32_t id) {
    return members != nullptr ? members->Find(id) : nullptr;
}

RValue* QBObjectBase::GetVarRefByName(const char* name) {
    const int32_t id = Variable_GetSlotId(name);
    return id < 0 ? nullptr : FindOrAllocSlot(id);
}

RValue* QBObjectBase::FindVarRefByName(const char* name) {
    const int32_t id = Variable_FindSlotId(name);
    return id < 0 ? nullptr : FindOrAllocSlot(id);
}

bool QBObjectBase::HasVar(const char* name) {
    const int32_t id = Variable_FindSlotId(name);
    if (id < 0) return false;
    const RValue* cell =
        slots != nullptr && static_cast<uint32_t>(id) < slotCount ? &slots[id] : FindOwnVar(id);
    return cell != nullptr && Value_Kind(cell) != VALUE_UNSET;
}

// ---- Named member setters ---------------------------------------------------------------

// The cell of the named member for an Add setter, or null when the object takes no new
// members or the cell cannot be made.
static RValue* Object_AddTarget(QBObjectBase* object, const char* name) {
    if ((object->flags & OBJECT_FLAG_EXTENSIBLE) == 0) return nullptr;
    const int32_t id = Variable_GetSlotId(name);
    return id < 0 ? nullptr : object->FindOrAllocSlot(id);
}

// Moves a freshly made value (its reference already taken) into the named member.
static void Object_AddMade(QBObjectBase* object, const char* name, RValue made, uint32_t valueFlags) {
    RValue* cell = Object_AddTarget(object, name);
    if (cell == nullptr) {
        Value_Destroy(&made);
        return;
    }
    Value_Destroy(cell);
    *cell = made;
    cell->flags = valueFlags;
    GC_WriteBarrier(object, Value_ReferencedObject(cell));
}

void QBObjectBase::AddString(const char* name, const char* text, uint32_t valueFlags) {
    RValue made{};
    Value_InitString(&made, text);
    Object_AddMade(this, name, made, valueFlags);
}

void QBObjectBase::AddValue(const char* name, const RValue* value, uint32_t valueFlags) {
    RValue made{};
    Value_Copy(&made, value);
    Object_AddMade(this, name, made, valueFlags);
}

void QBObjectBase::AddInt(const char* name, int32_t value, uint32_t valueFlags) {
    RValue made{};
    Value_InitInt(&made, value);
    Object_AddMade(this, name, made, valueFlags);
}

void QBObjectBase::AddReal(const char* name, double value, uint32_t valueFlags) {
    RValue made{};
    Value_InitReal(&made, value);
    Object_AddMade(this, name, made, valueFlags);
}

void QBObjectBase::AddObject(const char* name, QBObjectBase* object, uint32_t valueFlags) {
    RValue made{};
    made.obj = object;
    made.kind = VALUE_OBJECT;
    Object_AddMade(this, name, made, valueFlags);
}

void QBObjectBase::AddInt64(const char* name, int64_t value, uint32_t valueFlags) {
    RValue made{};
    Value_InitInt64(&made, value);
    Object_AddMade(this, name, made, valueFlags);
}

void QBObjectBase::AddBool(const char* name, bool value, uint32_t valueFlags) {
    RValue made{};
    Value_InitBool(&made, value);
    Object_AddMade(this, name, made, valueFlags);
}

void QBObjectBase::AddPointer(const char* name, void* pointer, uint32_t valueFlags) {
    RValue made{};
    made.ptr = pointer;
    made.kind = VALUE_PTR;
    // The caller keeps the pointed object: a member released with the owned flag would
    // delete it as if it were the value's own.
    Object_AddMade(this, name, made, valueFlags & ~static_cast<uint32_t>(VALUE_FLAG_OWNED));
}

void QBObjectBase::SetPrototype(QBObjectBase* proto) {
    prototype = proto;
    GC_WriteBarrier(this, proto);
}

// ---- Weak references ------------------------------------------------------------------

bool QBObjectBase::AddWeakRef(CWeakRef* ref) {
    if (ref == nullptr) return false;
    for (uint32_t i = 0; i < weakRefCount; ++i)
        if (weakRefs[i] == ref) return true;
    void* grown =
        MemoryManager::Realloc(weakRefs, (weakRefCount + 1) * sizeof(CWeakRef*), kTagCodeMain, __LINE__);
    if (grown == nullptr) return false;
    weakRefs = static_cast<CWeakRef**>(grown);
    weakRefs[weakRefCount++] = ref;
    GC_WriteBarrier(this, ref);
    return true;
}

void QBObjectBase::RemoveWeakRef(CWeakRef* ref) {
    for (uint32_t i = 0; i < weakRefCount; ++i) {
        if (weakRefs[i] != ref) continue;
        weakRefs[i] = weakRefs[--weakRefCount];
        if (weakRefCount == 0) {
            MemoryManager::Free(weakRefs);
            weakRefs = nullptr;
        }
        return;
    }
}

void QBObjectBase::ClearWeakRefs() {
    if (weakRefs == nullptr) return;  // most objects (every dead one is asked)
    // Detach the list first: a reference that targets this object itself may touch it.
    CWeakRef** list = weakRefs;
    const uint32_t n = weakRefCount;
    weakRefs = nullptr;
    weakRefCount = 0;
    for (uint32_t i = 0; i < n; ++i) list[i]->DropTarget();
    MemoryManager::Free(list);
}

// ---- Dispose ------------------------------------------------------------------------

// The slot id of a name that the runtime looks up often but never makes (dispose
// members): remembered once known, asked again only when new names have appeared.
struct CachedSlotId {
    const char* name;
    int32_t id = -1;
    int32_t namesSeen = -1;

    int32_t Get() {
        if (id < 0 && namesSeen != Variable_NameCount()) {
            namesSeen = Variable_NameCount();
            id = Variable_FindSlotId(name);
        }
        return id;
    }
};

RValue* QBObjectBase::GetDisposeMethod() {
    static CachedSlotId s_disposeId{"@@Dispose@@"};
    if (!s_gameRunning) return nullptr;
    const int32_t id = s_disposeId.Get();
    if (id < 0) return nullptr;
    RValue* cell = slots != nullptr && static_cast<uint32_t>(id) < slotCount ? &slots[id] : FindOwnVar(id);
    return cell != nullptr && Value_Kind(cell) == VALUE_OBJECT ? cell : nullptr;
}

RValue* QBObjectBase::GetReleaseDisposeMethod() {
    if (objectKind != OBJECT_KIND_PLAIN || slots != nullptr) return nullptr;
    static CachedSlotId s_disposeId{"dispose"};
    const int32_t id = s_disposeId.Get();
    if (id < 0) return nullptr;
    uint32_t links = PrototypeWalkLimit();
    for (QBObjectBase* o = this; o != nullptr && links-- > 0; o = o->prototype) {
        RValue* cell = o->FindOwnVar(id);
        if (cell == nullptr || Value_Kind(cell) == VALUE_UNSET) continue;
        return JS_IsCallable(cell) ? cell : nullptr;
    }
    return nullptr;
}

// Calls the object's "dispose" member once, with the object as self.
static void Object_CallReleaseDispose(QBObjectBase* object) {
    if ((object->flags & OBJECT_FLAG_DISPOSED) != 0) return;
    const RValue* method = object->GetReleaseDisposeMethod();
    if (method == nullptr) return;
    object->flags |= OBJECT_FLAG_DISPOSED;
    const RValue callee = *method;  // the call may rewrite the member
    Callback_InvokeSelfForEffect(object, &callee);
}

// ---- Release --------------------------------------------------------------------------

void QBObjectBase::Release(bool keepMap, bool callDispose) {
    if (objectKind == OBJECT_KIND_METHOD) {
        GCObjectTable_Remove(this);
        ClearWeakRefs();
        Object_Delete(this);
        return;
    }
    if (tableIndex >= 0) {
        GCObjectTable_Remove(this);
        generation = 0;
    }
    // A script error raised by "dispose" still lets the release finish, then goes on.
    std::exception_ptr disposeError;
    if (callDispose) {
        try {
            Object_CallReleaseDispose(this);
        } catch (...) {
            disposeError = std::current_exception();
        }
    }
    className = nullptr;
    prototype = nullptr;
    flags = OBJECT_FLAG_EXTENSIBLE;
    // Only plain records are parked: a subclass's Free deletes it, and a plain record of
    // a kind that is not recycled has nobody else to delete it.
    const bool plainRecord = typeid(*this) == typeid(QBObjectBase);
    Free(keepMap);
    if (plainRecord) {
        if (IsRecycledKind(objectKind)) {
            Object_ParkOnFreeList(this);
        } else {
            Object_Delete(this);
        }
    }
    if (disposeError) std::rethrow_exception(disposeError);
}

void QBObjectBase::Free(bool keepMap) {
    ClearWeakRefs();
    FreeMembers(keepMap, nullptr);
}

void QBObjectBase::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    FreeMembers(keepMap, batch);
    className = nullptr;
    flags = OBJECT_FLAG_EXTENSIBLE;
    generation = 0;
    if (typeid(*this) == typeid(QBObjectBase) && GCFreeBatch_ParkObject(batch, this)) return;
    Object_Delete(this);
}

// Releases the slot array's values (deferring the shared ones on the collector thread)
// and frees the array.
static void Object_FreeSlotArray(QBObjectBase* object, GCFreeBatch* batch) {
    if (object->slots == nullptr) return;
    for (uint32_t i = 0; i < object->slotCount; ++i) {
        RValue* v = &object->slots[i];
        if (batch == nullptr) {
            Value_Free(v);
        } else if (GCFreeBatch_MustDefer(v)) {
            GCFreeBatch_DeferValue(batch, v, nullptr);  // copied: the block goes away below
        }
    }
    MemoryManager::Free(object->slots);
    object->slots = nullptr;
    object->slotCount = 0;
    object->slotCapacity = 0;
}

// FreeMembers of an object that has a slot array or a member map.
[[gnu::noinline]] static void Object_FreeMemberStorage(QBObjectBase* object, bool keepMap,
                                                       GCFreeBatch* batch) {
    Object_FreeSlotArray(object, batch);
    VarHashMap*& members = object->members;
    if (members != nullptr) {
        const bool dropMap = !keepMap || members->capacity > kKeptMapCapacity;
        // The spare maps belong to the main thread: the collector thread leaves a map it
        // would keep in its batch, which the main thread's part of the batch makes spare.
        // (No batch means the main thread: the collector thread frees members only into its
        // batch, so its deletions find none.)
        const bool onMainThread = batch == nullptr || batch->releaseAtOnce;
        const bool spare = dropMap && onMainThread && VarHashMap_WouldKeep(members);
        const bool handedOver = dropMap && !onMainThread && GCFreeBatch_TakesMap(batch, members);
        if (dropMap && batch != nullptr) {
            // Released into the batch for a dead object: no release can reach its map, so
            // the entries of a map that goes away need not be emptied one by one (a spare
            // map is cleared whole afterwards, cheaper for the half-empty maps of 16).
            const VarHashMap* map = members;
            map->ForEachBeforeDelete([map, batch](int32_t, RValue* cell) { VarPool_FreeMemberCell(map, cell, batch); });
            if (spare || handedOver) members->Clear();
        } else {
            // Emptied entry by entry: a kept map is then ready for reuse with no clear, and
            // a release on the main thread finds the map consistent whatever it does.
            const VarHashMap* map = members;
            members->Drain([map, batch](int32_t, RValue* cell) { VarPool_FreeMemberCell(map, cell, batch); });
        }
        if (spare) {
            VarHashMap_Recycle(members);  // emptied above, as a kept map is
            members = nullptr;
        } else if (handedOver) {
            members->callback = nullptr;  // emptied above; the main thread recycles it
            batch->maps.push_back(members);
            members = nullptr;
        } else if (dropMap) {
            std::unique_ptr<VarHashMap> drop(members);
            members = nullptr;
        }
    }
}

void QBObjectBase::FreeMembers(bool keepMap, GCFreeBatch* batch) {
    // Arrays and most engine objects have neither: freeing them (and every destructor)
    // comes here.
    if (slots != nullptr || members != nullptr) Object_FreeMemberStorage(this, keepMap, batch);
    prototype = nullptr;
}

// ---- Class set-up -----------------------------------------------------------------------

// The shared prototype of a class: a struct holding one property object per spec.
static QBObjectBase* Object_MakeClassPrototype(const char* protoClassText,
                                               const ObjectPropertySpec* properties, int count) {
    QBObjectBase* proto = Struct_CreateObject();
    proto->flags |= OBJECT_FLAG_EXTENSIBLE;
    proto->prototype = nullptr;
    proto->className = protoClassText;
    for (int i = 0; i < count && properties != nullptr; ++i) {
        QBObjectBase* property = Property_Create(nullptr, properties[i].getter, properties[i].setter);
        proto->AddObject(properties[i].name, property, 0);
    }
    GCContainer_KeepForRun(proto);
    return proto;
}

void QBObjectBase::InitManaged(QBObjectBase** cache, const char* classText, const char* protoClassText,
                               const ObjectPropertySpec* properties, int count) {
    flags |= OBJECT_FLAG_EXTENSIBLE;
    className = classText;
    if (cache == nullptr) return;
    if (*cache == nullptr) *cache = Object_MakeClassPrototype(protoClassText, properties, count);
    SetPrototype(*cache);
}
