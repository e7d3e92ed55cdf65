// Managed objects: the root of every object that script code can hold a reference
// to (structs, instances, method objects, arrays, weak references, property objects,
// the object container and the engine proxies). An object is registered in the
// object table when made, keeps its script members in a member map keyed by slot id
// (or in a slot array), and is freed only by the collector once unreachable.
#pragma once

#include <cstdint>

#include "platform/memory_manager.h"

struct QBObjectBase;
struct RValue;
struct VarHashMap;
struct GCFreeBatch;
class CWeakRef;

// Object kinds (QBObjectBase::objectKind). No class has kind 17 or 19.
enum ObjectKind : int32_t {
    OBJECT_KIND_PLAIN = 0,  // structs, prototypes, the global struct
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,
    OBJECT_KIND_METHOD = 3,     // CScriptRef
    OBJECT_KIND_PROPERTY = 4,   // made by Property_Create
    OBJECT_KIND_ARRAY = 5,      // RefDynamicArrayOfRValue
    OBJECT_KIND_WEAKREF = 6,    // CWeakRef
    OBJECT_KIND_CONTAINER = 7,  // the object container and the engine proxies
    OBJECT_KIND_SEQUENCE = 8,
    OBJECT_KIND_SEQUENCE_INSTANCE = 9,
    OBJECT_KIND_SEQUENCE_TRACK = 10,
    OBJECT_KIND_ANIM_CURVE = 11,
    OBJECT_KIND_ANIM_CURVE_CHANNEL = 12,
    OBJECT_KIND_CURVE_POINT = 13,
    OBJECT_KIND_KEYFRAME_STORE = 14,
    OBJECT_KIND_KEYFRAME = 15,
    OBJECT_KIND_TRACK_KEY = 16,
    OBJECT_KIND_TRACK_EVAL_NODE = 18,
    OBJECT_KIND_NINE_SLICE = 20,
    OBJECT_KIND_FILTER_HOST = 21,
    OBJECT_KIND_EFFECT_INSTANCE = 22,
    OBJECT_KIND_SKELETON_SKIN = 23,
    OBJECT_KIND_AUDIO_BUS = 24,
    OBJECT_KIND_AUDIO_EFFECT = 25,
};
// Number of object kinds (0 to 25): one free list and one batch list per kind.
constexpr int32_t OBJECT_KIND_COUNT = 26;

// Bits of QBObjectBase::flags.
enum ObjectFlag : uint32_t {
    OBJECT_FLAG_EXTENSIBLE = 0x1,   // new members may be added
    OBJECT_FLAG_DISPOSED = 0x2,     // the dispose method was already called
    OBJECT_FLAG_CONSTRUCTOR = 0x4,  // method objects: the method is a constructor
    OBJECT_FLAG_QUEUED = 0x10,      // on the collector's gray stack
};

// The script-object hooks (their ordinary forms come with the script-object view).
// Own member: writes a raw copy of the member named name into out, or leaves out unset.
using ObjectGetOwnPropertyHook = void (*)(QBObjectBase* object, RValue* out, const char* name);
// Delete: out becomes a bool value.
using ObjectDeletePropertyHook = void (*)(QBObjectBase* object, RValue* out, const char* name, bool strict);
// Define: 1 defined, 0 refused, 2 refused while the throw flag was set.
using ObjectDefineOwnPropertyHook = int (*)(QBObjectBase* object, const char* name, RValue* value,
                                            bool throwFlag);

// The shared handler form of built-ins, property getters and setters and native methods:
// (result, self, other, argument count, arguments). The caller resets result first.
using BuiltinHandler = void (*)(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                RValue* args);

// One computed member of a prototype made by QBObjectBase::InitManaged.
struct ObjectPropertySpec {
    const char* name;
    BuiltinHandler getter;  // null: "Unable to get property"
    BuiltinHandler setter;  // null: "Unable to set property"
};

// The abstract root: the slot array and the two lookups every object supplies.
struct CInstanceBase : MemoryManaged {
    RValue* slots = nullptr;  // slotCount values; null when members live in the map only

    virtual ~CInstanceBase() = default;
    // The member cell of id through the prototype chain, made on the object when absent.
    virtual RValue* GetVarRef(int32_t id) = 0;
    // The object's own member cell of id, made when absent.
    virtual RValue* GetOwnVarRef(int32_t id) = 0;
};

// Every managed object. Fields are in the order of the object record; the collector
// and the script-object view read and write them directly.
struct QBObjectBase : CInstanceBase {
    QBObjectBase* nextFree = nullptr;   // next on a per-kind free list or batch list while parked
    QBObjectBase* prevFree = nullptr;   // previous on that list
    QBObjectBase* prototype = nullptr;  // next object of the prototype chain
    const char* className = nullptr;    // "Object", "WeakRef" ...; not owned
    ObjectGetOwnPropertyHook getOwnProperty = nullptr;
    ObjectDeletePropertyHook deleteProperty = nullptr;
    ObjectDefineOwnPropertyHook defineOwnProperty = nullptr;
    VarHashMap* members = nullptr;  // the member map, made on first use; owned
    CWeakRef** weakRefs = nullptr;  // the weak references targeting this object (memory manager)
    uint32_t weakRefCount = 0;
    uint32_t slotCount = 0;  // values in the slot array
    uint32_t flags = OBJECT_FLAG_EXTENSIBLE;
    uint32_t slotCapacity = 0;     // room in the slot array
    uint32_t markCounter = 0;      // collection counter at the last marking
    int32_t generation = 0;        // collector generation 0 to 4
    uint32_t creationCounter = 0;  // collection counter when made
    int32_t tableIndex = -1;       // index in the object table; -1 when not registered
    int32_t objectKind = OBJECT_KIND_PLAIN;
    uint32_t defaultMemberKind = 0xFFFFFF;  // kind of a member a lookup creates (unset)

    // An unregistered plain object with no slots, map, prototype or class text; extensible;
    // creation counter = the collection counter. No slot array is made here (slotCount stays
    // 0 until Object_Alloc makes one of the requested size): slots null means slotCount 0.
    QBObjectBase(uint32_t slotCount, uint32_t defaultMemberKind);
    QBObjectBase(const QBObjectBase&) = delete;
    QBObjectBase& operator=(const QBObjectBase&) = delete;

    // ---- Virtual operations, in slot order ------------------------------------------
    // Releases members and lists (main thread).
    ~QBObjectBase() override;
    // Member cell through the prototype chain, made on the object when absent; a property
    // object found there is read through its getter into a frame-temporary cell.
    RValue* GetVarRef(int32_t id) override;
    // Own member cell (member map only), made when absent.
    RValue* GetOwnVarRef(int32_t id) override;
    // Marks the object and queues its children; false when it was not marked. The marking
    // bodies live with the collector; capacity is the bitmap's size in bits.
    virtual bool Mark(uint32_t* bitmap, int32_t capacity);
    // Marks the object only (collector).
    virtual bool MarkSelf(uint32_t* bitmap, int32_t capacity);
    // Marks the direct children with their MarkSelf (collector).
    virtual void MarkChildren(uint32_t* bitmap, int32_t capacity);
    // Releases the object on the main thread: clears weak references and frees members;
    // every class but the base (whose objects are parked) then deletes the object.
    virtual void Free(bool keepMap);
    // Releases the object on the collector thread into the batch (it is already out of the
    // table, its weak references cleared): the base class frees the members and puts a
    // kind 0, 2 or 4 object on the batch's list for its kind, deleting any other.
    virtual void ThreadFree(bool keepMap, GCFreeBatch* batch);
    // Empties every weak reference to the object.
    virtual void ClearWeakRefs();
    // The "@@Dispose@@" member (kind object), or null.
    virtual RValue* GetDisposeMethod();

    // ---- Members --------------------------------------------------------------------
    // The slot array's entry id (0 <= id < slotCount) when the object has a slot array,
    // else the own member cell (made when absent).
    RValue* FindOrAllocSlot(int32_t id);
    // FindOrAllocSlot for an id the object is known not to hold as an own member (filling a
    // new object from distinct names): the member map is not searched first. An id it does
    // hold would get a second entry.
    RValue* AllocAbsentSlot(int32_t id);
    // AllocAbsentSlot of distinct ids[0..count-1] in that order, each cell into cells[i]
    // (null for a negative id, or where memory ran out): the same member map, capacity and
    // entry order, made without the probing and growth of one insertion after another when
    // the object has no own members yet (the layout of the sequence comes from
    // code/object_member_layout.h). A map of capacity above 8 so made lends the cells of up
    // to 8 members itself, beside its head (VarHashMap::LentCellStorage).
    void AllocAbsentSlots(const int32_t* ids, uint32_t count, RValue** cells);
    // The own member cell of id, or null (nothing made; the slot array is not consulted).
    RValue* FindOwnVar(int32_t id);
    // FindOrAllocSlot of the name's slot id (the id is made for a new name).
    RValue* GetVarRefByName(const char* name);
    // FindOrAllocSlot of the name's slot id; null when the name has no slot id.
    RValue* FindVarRefByName(const char* name);
    // True when the member exists and is not unset.
    bool HasVar(const char* name);
    // Gives the object a member map of capacity 8 (threshold 4) when it has none.
    void CreateVarMap();

    // Setters of a named member (a copy with the given value flags); a stored object, array
    // or accessor runs the write barrier (this, it). Nothing when not extensible.
    void AddString(const char* name, const char* text, uint32_t valueFlags);
    void AddValue(const char* name, const RValue* value, uint32_t valueFlags);
    void AddInt(const char* name, int32_t value, uint32_t valueFlags);
    void AddReal(const char* name, double value, uint32_t valueFlags);
    void AddObject(const char* name, QBObjectBase* object, uint32_t valueFlags);
    void AddInt64(const char* name, int64_t value, uint32_t valueFlags);
    void AddBool(const char* name, bool value, uint32_t valueFlags);
    // A pointer value (kind ptr) that never owns what it points at: the owned flag is
    // dropped from valueFlags, so releasing the member never deletes the pointer.
    void AddPointer(const char* name, void* pointer, uint32_t valueFlags);

    // Sets the prototype pointer, with the write barrier (this as holder).
    void SetPrototype(QBObjectBase* proto);
    // Appends a weak reference targeting this object (once), with the write barrier;
    // false when the list cannot grow.
    bool AddWeakRef(CWeakRef* ref);
    // Removes a weak reference from this object's list (the last entry takes its place).
    void RemoveWeakRef(CWeakRef* ref);

    // Extensible, class text and (with a cache) the shared prototype of the class, made once
    // with one property object per spec and kept alive by the object container.
    void InitManaged(QBObjectBase** cache, const char* classText, const char* protoClassText,
                     const ObjectPropertySpec* properties, int count);

    // ---- Release --------------------------------------------------------------------
    // The collector's release of a dead object (and explicit frees): leaves the object
    // table; method objects are deleted; kinds 0, 2 and 4 are parked on their free list,
    // every other kind is deleted. The object must not be used afterwards. With
    // callDispose a plain struct's callable "dispose" member is called first (once: the
    // disposed flag); the collector passes false and calls it in its own dispose pass,
    // before any sweep, where a dispose that keeps the object alive is handled.
    void Release(bool keepMap, bool callDispose = true);
    // The callable "dispose" member that Release would call (plain objects without a slot
    // array, through the prototype chain), or null.
    RValue* GetReleaseDisposeMethod();
    // Frees slot array and member map values (into the batch on the collector thread) and
    // drops the prototype. With keepMap a small map is kept empty for reuse.
    void FreeMembers(bool keepMap, GCFreeBatch* batch);
    // True for method objects (kind 3), the only callable objects.
    bool IsScriptRef() const { return objectKind == OBJECT_KIND_METHOD; }
    // True for kinds that are parked for reuse instead of deleted (0, 2, 4).
    static bool IsRecycledKind(int32_t kind) {
        return kind == OBJECT_KIND_PLAIN || kind == OBJECT_KIND_ACCESSOR || kind == OBJECT_KIND_PROPERTY;
    }
};

// Registers a newly constructed object: object table, generation, creation counter and
// kind. Every constructor of a subclass calls it once its own fields are set.
void Object_Register(QBObjectBase* object, int32_t kind);
// The managed object a value refers to (object, accessor or array), or null: what a
// stored copy of the value must tell the write barrier and the marker about.
QBObjectBase* Value_ReferencedObject(const RValue* value);
// Deletes an object (its virtual destructor). Only the release paths call it.
void Object_Delete(QBObjectBase* object);

// While false (the game is not running) GetDisposeMethod gives null. True at start;
// the frame loop owns it.
void Object_SetGameRunning(bool running);
bool Object_IsGameRunning();
