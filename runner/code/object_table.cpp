#include "code/object_table.h"

#include <algorithm>
#include <cstring>

#include "code/gc.h"
#include "code/gc_state.h"
#include "code/object_table_young.h"
#include "code/value.h"
#include "code/var_hash_map.h"

static const char* const kTagCodeMain = "Files/Code/Code_Main";
static constexpr uint32_t kInitialCapacity = 128;

static GCObjectTable s_table;
static GCCollectedRangeSource s_rangeSource = nullptr;
// Per-kind free lists of parked objects, linked through nextFree / prevFree.
static QBObjectBase* s_freeHeads[OBJECT_KIND_COUNT] = {};
// The young-slot bitmap (object_table_young.h), as many words as cover the capacity.
static uint32_t* s_young = nullptr;

static uint32_t YoungWordsFor(uint32_t capacity) {
    return (capacity + 31) / 32;
}

static void Young_Set(uint32_t index, bool young) {
    const uint32_t bit = 1u << (index & 31);
    uint32_t& word = s_young[index >> 5];
    word = young ? (word | bit) : (word & ~bit);
}

static bool Young_Get(uint32_t index) {
    return ((s_young[index >> 5] >> (index & 31)) & 1u) != 0;
}
static int32_t s_freeCounts[OBJECT_KIND_COUNT] = {};

// Pushes an index on the free-index stack. The stack is only a hint (the scans find
// every free slot), so an index that does not fit is dropped.
static void FreeStack_Push(GCObjectTable& t, uint32_t index) {
    if (t.freeCount < t.capacity) t.freeIndices[t.freeCount++] = index;
}

// Grows both arrays to newCapacity; new slots are empty and their indices go on the
// stack from the highest down, so the lowest new index is taken first. False when out of memory.
static bool Table_Grow(GCObjectTable& t, uint32_t newCapacity) {
    void* slots =
        MemoryManager::Realloc(t.slots, newCapacity * sizeof(QBObjectBase*), kTagCodeMain, __LINE__);
    if (slots == nullptr) return false;
    t.slots = static_cast<QBObjectBase**>(slots);
    void* stack =
        MemoryManager::Realloc(t.freeIndices, newCapacity * sizeof(uint32_t), kTagCodeMain, __LINE__);
    if (stack == nullptr) return false;  // the slots grew; the old capacity still stands
    t.freeIndices = static_cast<uint32_t*>(stack);
    const uint32_t oldWords = YoungWordsFor(t.capacity);
    const uint32_t newWords = YoungWordsFor(newCapacity);
    void* young = MemoryManager::Realloc(s_young, newWords * sizeof(uint32_t), kTagCodeMain, __LINE__);
    if (young == nullptr) return false;
    s_young = static_cast<uint32_t*>(young);
    // The old last word's bits past the old capacity are clear already (never set).
    std::memset(s_young + oldWords, 0, (newWords - oldWords) * sizeof(uint32_t));
    const uint32_t oldCapacity = t.capacity;
    std::memset(static_cast<void*>(t.slots + oldCapacity), 0,
                (newCapacity - oldCapacity) * sizeof(QBObjectBase*));
    t.capacity = newCapacity;
    for (uint32_t i = newCapacity; i > oldCapacity; --i) FreeStack_Push(t, i - 1);
    return true;
}

// The collector state as the additions read it: taken when the table is made, so that
// they read it through a plain pointer (GC_State's first-use guard would make every
// addition save registers for a set-up that happens once). It never moves.
static const GCState* s_collectorState = nullptr;

[[gnu::noinline]] static void Table_Make() {
    s_collectorState = &GC_State();
    Table_Grow(s_table, kInitialCapacity);
}

static GCObjectTable& Table() {
    if (s_table.slots == nullptr) Table_Make();
    return s_table;
}

const GCObjectTable& GCObjectTable_State() {
    return Table();
}

int32_t GCObjectTable_Capacity() {
    return static_cast<int32_t>(Table().capacity);
}

int32_t GCObjectTable_LiveCount() {
    return static_cast<int32_t>(Table().liveCount);
}

QBObjectBase* GCObjectTable_Get(int32_t index) {
    const GCObjectTable& t = Table();
    if (index < 0 || static_cast<uint32_t>(index) >= t.capacity) return nullptr;
    return t.slots[index];
}

// The collected range as its source gives it.
static void Table_RawRange(int32_t* start, int32_t* end) {
    if (s_rangeSource != nullptr) {
        s_rangeSource(start, end);
    } else {
        GC_CollectedRangeOf(GC_State(), start, end);
    }
}

// The test seam's answer to Table_NothingReserved (out of line: a call through the
// pointer inline would make every addition save registers for it).
[[gnu::noinline]] static bool Table_SourceReservesNothing() {
    int32_t start = 0;
    int32_t end = 0;
    s_rangeSource(&start, &end);
    return start >= end;
}

// True when the collected range is empty, as it is between collections (an empty range
// stays empty once clipped to the table). Inlined: every object made asks. The table is
// made (Table) before this is asked.
[[gnu::always_inline]] static inline bool Table_NothingReserved() {
    if (s_rangeSource != nullptr) return Table_SourceReservesNothing();
    int32_t start = 0;
    int32_t end = 0;
    GC_CollectedRangeOf(*s_collectorState, &start, &end);
    return start >= end;
}

// The collected range clipped to the table: [start, end) with start <= end <= capacity.
static void Table_CollectedRange(const GCObjectTable& t, uint32_t* start, uint32_t* end) {
    int32_t s = 0;
    int32_t e = 0;
    Table_RawRange(&s, &e);
    const int64_t cap = t.capacity;
    *start = static_cast<uint32_t>(std::clamp<int64_t>(s, 0, cap));
    *end = static_cast<uint32_t>(std::clamp<int64_t>(e, *start, cap));
}

// Once the scans have found every slot outside a compaction's reserved range taken, later
// additions during the same compaction would scan the whole table again each time:
// remembered here (collection counter, range end, capacity), so that they only pop the
// free-index stack (where slots freed meanwhile go) before taking a reserved slot.
struct OutsideFull {
    uint32_t counter = 0;
    uint32_t end = 0;
    uint32_t capacity = 0;
};
static OutsideFull s_outsideFull;

static bool Table_OutsideKnownFull(const GCObjectTable& t, uint32_t end) {
    return s_outsideFull.counter == GC_GetCollectionCounter() && s_outsideFull.end == end &&
           s_outsideFull.capacity == t.capacity && end != 0;
}

// A slot inside the reserved range (ending at end) that the compaction hands out (see
// GC_ClaimReservedSlot), or -1. Only the collector's own range is shared this way: the test
// seam's ranges have no compaction behind them.
static int64_t Table_ClaimReserved(GCObjectTable& t, uint32_t end) {
    if (s_rangeSource != nullptr) return -1;
    s_outsideFull = OutsideFull{GC_GetCollectionCounter(), end, t.capacity};
    const int32_t index = GC_ClaimReservedSlot();
    if (index < 0 || static_cast<uint32_t>(index) >= t.capacity || t.slots[index] != nullptr) return -1;
    return index;
}

// The first empty slot in [from, to), or -1.
static int64_t Table_ScanEmpty(const GCObjectTable& t, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i)
        if (t.slots[i] == nullptr) return i;
    return -1;
}

// An empty slot outside the collected range, or -1 when there is none.
static int64_t Table_FindEmpty(GCObjectTable& t, uint32_t start, uint32_t end) {
    while (t.freeCount > 0) {
        const uint32_t index = t.freeIndices[--t.freeCount];
        const bool collected = index >= start && index < end;
        if (index < t.capacity && !collected && t.slots[index] == nullptr) return index;
    }
    if (start < end && Table_OutsideKnownFull(t, end)) return -1;
    const uint32_t hint = std::min(t.searchHint, t.capacity);
    int64_t found = Table_ScanEmpty(t, hint, std::min(start, t.capacity));
    if (found < 0) found = Table_ScanEmpty(t, std::max(end, hint), t.capacity);
    if (found < 0) found = Table_ScanEmpty(t, 0, start);
    if (found < 0) found = Table_ScanEmpty(t, end, hint);
    return found;
}

// Puts the object in the empty slot index.
static int32_t Table_Store(GCObjectTable& t, QBObjectBase* object, uint32_t index) {
    t.slots[index] = object;
    Young_Set(index, object->generation == 0);
    ++t.liveCount;
    t.searchHint = index;
    object->tableIndex = static_cast<int32_t>(index);
    return object->tableIndex;
}

// Grows the table by half of its capacity. Growth follows the objects alone: a collection
// in progress reserves part of the table, but sizing the growth by that range made tables
// of 100,000 live objects grow past a million slots over a few collections, and every
// sweep walks every slot.
static bool Table_GrowByHalf(GCObjectTable& t) {
    return Table_Grow(t, t.capacity + std::max<uint32_t>(t.capacity / 2, 1));
}

// GCObjectTable_Add's full path for a new object: the stack's failed entries dropped, the
// scans around the collected range, and growth when no slot outside that range is empty
// (at once, without a scan, when every slot is taken). Out of line, so that the short
// path in GCObjectTable_Add needs no registers saved.
[[gnu::noinline]] static int32_t Table_AddSearching(GCObjectTable& t, QBObjectBase* object) {
    uint32_t start = 0;
    uint32_t end = 0;
    Table_CollectedRange(t, &start, &end);
    if (t.liveCount >= t.capacity) Table_GrowByHalf(t);
    int64_t found = Table_FindEmpty(t, start, end);
    if (found < 0 && start < end) found = Table_ClaimReserved(t, end);
    if (found < 0 && Table_GrowByHalf(t)) found = Table_FindEmpty(t, start, end);
    if (found < 0) return -1;  // out of memory: the object stays unregistered
    return Table_Store(t, object, static_cast<uint32_t>(found));
}

int32_t GCObjectTable_Add(QBObjectBase* object) {
    GCObjectTable& t = Table();
    const int32_t had = object->tableIndex;
    if (had >= 0 && static_cast<uint32_t>(had) < t.capacity && t.slots[had] == object) return had;
    // With nothing reserved, the full path would take the stack's top (when its slot is
    // empty) or, with the stack empty, scan from the hint, the index handed out last:
    // objects made one after another find the slot right after it. Those reads settle most
    // additions; any other case (a full table among them: the reads find no empty slot
    // there) takes the full path, which gives what the reads would have given where they
    // apply.
    if (Table_NothingReserved()) {
        if (t.freeCount > 0) {
            const uint32_t top = t.freeIndices[t.freeCount - 1];
            if (top < t.capacity && t.slots[top] == nullptr) {
                --t.freeCount;
                return Table_Store(t, object, top);
            }
        } else {
            const uint32_t hint = t.searchHint;
            if (hint < t.capacity && t.slots[hint] == nullptr) return Table_Store(t, object, hint);
            if (hint + 1 < t.capacity && t.slots[hint + 1] == nullptr)
                return Table_Store(t, object, hint + 1);
        }
    }
    return Table_AddSearching(t, object);
}

void GCObjectTable_Remove(QBObjectBase* object) {
    if (object == nullptr) return;
    GCObjectTable& t = Table();
    const int32_t index = object->tableIndex;
    object->tableIndex = -1;
    if (index < 0 || static_cast<uint32_t>(index) >= t.capacity || t.slots[index] != object) return;
    t.slots[index] = nullptr;
    Young_Set(static_cast<uint32_t>(index), false);
    FreeStack_Push(t, static_cast<uint32_t>(index));
    t.searchHint = std::min(t.searchHint, static_cast<uint32_t>(index));
    --t.liveCount;
}

void GCObjectTable_Move(int32_t from, int32_t to) {
    GCObjectTable& t = Table();
    QBObjectBase* object = GCObjectTable_Get(from);
    if (object == nullptr || to < 0 || static_cast<uint32_t>(to) >= t.capacity || t.slots[to] != nullptr)
        return;
    t.slots[to] = object;
    t.slots[from] = nullptr;
    Young_Set(static_cast<uint32_t>(to), Young_Get(static_cast<uint32_t>(from)));
    Young_Set(static_cast<uint32_t>(from), false);
    object->tableIndex = to;
}

void GCObjectTable_SetYoung(int32_t index, bool young) {
    const GCObjectTable& t = Table();
    if (index >= 0 && static_cast<uint32_t>(index) < t.capacity) Young_Set(static_cast<uint32_t>(index), young);
}

bool GCObjectTable_IsYoung(int32_t index) {
    const GCObjectTable& t = Table();
    return index >= 0 && static_cast<uint32_t>(index) < t.capacity && Young_Get(static_cast<uint32_t>(index));
}

const uint32_t* GCObjectTable_YoungBits() {
    Table();
    return s_young;
}

int32_t GCObjectTable_YoungWords() {
    return static_cast<int32_t>(YoungWordsFor(Table().capacity));
}

void GCObjectTable_ClearFreeIndexStack() {
    Table().freeCount = 0;
}

void GCObjectTable_SetRangeSourceForTest(GCCollectedRangeSource source) {
    s_rangeSource = source;
}

// ---- Per-kind free lists ---------------------------------------------------------------

static bool Kind_InRange(int32_t kind) {
    return kind >= 0 && kind < OBJECT_KIND_COUNT;
}

void Object_ParkOnFreeList(QBObjectBase* object) {
    object->prevFree = nullptr;
    object->nextFree = nullptr;
    Object_PushFreeList(object->objectKind, object, object, 1);
}

void Object_PushFreeList(int32_t kind, QBObjectBase* head, QBObjectBase* tail) {
    if (head == nullptr || tail == nullptr) return;
    int32_t n = 1;
    for (QBObjectBase* o = head; o != tail && o->nextFree != nullptr; o = o->nextFree) ++n;
    Object_PushFreeList(kind, head, tail, n);
}

void Object_PushFreeList(int32_t kind, QBObjectBase* head, QBObjectBase* tail, int32_t n) {
    if (!Kind_InRange(kind) || head == nullptr || tail == nullptr) return;
    QBObjectBase* oldHead = s_freeHeads[kind];
    tail->nextFree = oldHead;
    if (oldHead != nullptr) oldHead->prevFree = tail;
    head->prevFree = nullptr;
    s_freeHeads[kind] = head;
    s_freeCounts[kind] += n;
}

QBObjectBase* Object_FreeListHead(int32_t kind) {
    return Kind_InRange(kind) ? s_freeHeads[kind] : nullptr;
}

int32_t Object_FreeListCount(int32_t kind) {
    return Kind_InRange(kind) ? s_freeCounts[kind] : 0;
}

// Unlinks the head of kind's free list and returns it (null when empty).
static QBObjectBase* FreeList_Pop(int32_t kind) {
    if (!Kind_InRange(kind)) return nullptr;
    QBObjectBase* object = s_freeHeads[kind];
    if (object == nullptr) return nullptr;
    s_freeHeads[kind] = object->nextFree;
    if (object->nextFree != nullptr) object->nextFree->prevFree = nullptr;
    object->nextFree = nullptr;
    object->prevFree = nullptr;
    --s_freeCounts[kind];
    return object;
}

int32_t Object_DeleteSomeParked(int32_t n) {
    int32_t deleted = 0;
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT && deleted < n; ++kind) {
        while (deleted < n) {
            QBObjectBase* object = FreeList_Pop(kind);
            if (object == nullptr) break;
            Object_Delete(object);
            ++deleted;
        }
    }
    return deleted;
}

void Object_DeleteParked() {
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind)
        while (QBObjectBase* object = FreeList_Pop(kind)) Object_Delete(object);
    VarHashMap_DeleteSpares();
}

// ---- Allocation --------------------------------------------------------------------------

// Gives the object a slot array of count values of the default kind (none for 0).
static bool Object_MakeSlots(QBObjectBase* object, uint32_t count, uint32_t defaultKind) {
    if (count == 0) return true;
    auto* slots =
        static_cast<RValue*>(MemoryManager::Alloc(count * sizeof(RValue), kTagCodeMain, __LINE__, true));
    if (slots == nullptr) return false;
    // Every slot reads as the default kind, undefined included: a zero-filled slot
    // would read as the number 0 instead.
    for (uint32_t i = 0; i < count; ++i) slots[i].kind = defaultKind;
    object->slots = slots;
    object->slotCount = count;
    object->slotCapacity = count;
    return true;
}

// Readies a parked object for a new life as a fresh one of the kind.
static void Object_Reset(QBObjectBase* object, uint32_t defaultKind, int32_t kind) {
    object->nextFree = nullptr;
    object->prevFree = nullptr;
    object->prototype = nullptr;
    object->className = nullptr;
    object->getOwnProperty = nullptr;
    object->deleteProperty = nullptr;
    object->defineOwnProperty = nullptr;
    object->markCounter = 0;
    object->defaultMemberKind = defaultKind;
    object->objectKind = kind;
}

QBObjectBase* Object_Alloc(uint32_t slotCount, uint32_t defaultMemberKind, int32_t kind, bool withSlotArray) {
    QBObjectBase* object = FreeList_Pop(kind);
    if (object != nullptr) {
        Object_Reset(object, defaultMemberKind, kind);
    } else {
        object = new QBObjectBase(slotCount, defaultMemberKind);
        object->objectKind = kind;
    }
    if (withSlotArray && object->slots == nullptr) Object_MakeSlots(object, slotCount, defaultMemberKind);
    // Set before adoption, which may queue the object for marking (and flag it so).
    object->flags = OBJECT_FLAG_EXTENSIBLE;
    GCObjectTable_Add(object);
    GC_AdoptNewObject(object);
    return object;
}

void GC_ThreadFreeObject(QBObjectBase* object, GCFreeBatch* batch) {
    if (object != nullptr) object->ThreadFree(false, batch);
}
