// The walks over the collected range once marking is done: the dispose pass, the sweep,
// the move of the remembered sets, and promotion with compaction. Each walk keeps its
// place in the collector's cursor and stops when the step is out of time, so a range of
// hundreds of thousands of objects is walked over several steps.
#include <algorithm>
#include <bit>
#include <climits>

#include "code/console.h"
#include "code/gc.h"
#include "code/gc_generation.h"
#include "code/gc_state.h"
#include "code/member_names.h"
#include "code/method_call.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/object_table_young.h"
#include "code/ptr_hash_map.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "platform/prefetch.h"
#include "platform/timing.h"

namespace {

// Phase generation after marking: every generation counts as collected.
constexpr int32_t kSweepPhase = GC_GENERATION_COUNT;
// Units of work between two readings of the clock (an index looked at is one unit;
// taking an object out or moving it costs more).
constexpr int32_t kWorkPerClockCheck = 256;
constexpr int32_t kObjectWork = 8;
constexpr uint32_t kFullWord = 0xFFFFFFFFu;
// The sweep reads every object of the range (generation, mark, weak references): objects
// spread over the heap, loaded this many table slots ahead of the one being looked at.
constexpr int32_t kPrefetchAhead = 8;

class Budget {
public:
    // owesAll: the walk stops only at the step's hard deadline (GC_StepPastHardDeadline).
    Budget(const GCState& s, bool force, bool owesAll = false) : s_(s), force_(force), owesAll_(owesAll) {}
    // units of time; handled is 1 when the walk took care of an object.
    bool Spend(int32_t units, int32_t handled = 0) {
        if (force_) return false;  // a forced walk runs to its end: nothing to count
        work_ += units;
        handled_ += handled;
        if (work_ < kWorkPerClockCheck) return false;
        work_ = 0;
        return owesAll_ ? GC_StepPastHardDeadline(s_) : GC_StepOutOfTime(s_, handled_);
    }

private:
    const GCState& s_;
    bool force_;
    bool owesAll_;
    int32_t work_ = 0;
    int64_t handled_ = 0;
};

// Bits set in word (without the processor's popcount instruction, which this build does
// not assume).
int32_t CountBits(uint32_t word) {
    word = word - ((word >> 1) & 0x55555555u);
    word = (word & 0x33333333u) + ((word >> 2) & 0x33333333u);
    return static_cast<int32_t>((((word + (word >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

// NextUnmarked past its first index, which the caller found marked: reads the bitmap a
// word at a time.
[[gnu::noinline]] int32_t NextUnmarkedScan(const GCState& s, int32_t from, int32_t end, int64_t* marked) {
    int32_t i = from;
    while (i < end) {
        const size_t w = static_cast<size_t>(i) >> 5;
        const uint32_t word = w < s.bitmap.size() ? s.bitmap[w] : 0u;
        const uint32_t bits = word >> (i & 31);
        const int32_t wordEnd = std::min(end, static_cast<int32_t>((w + 1) << 5));
        const int32_t n = wordEnd - i;
        const uint32_t inRange = n >= 32 ? kFullWord : ((1u << n) - 1u);
        const uint32_t clear = ~bits & inRange;
        if (clear != 0) {
            const int32_t offset = std::countr_zero(clear);
            *marked += CountBits(bits & ((1u << offset) - 1u));
            return i + offset;
        }
        *marked += CountBits(bits & inRange);
        i = wordEnd;
    }
    return end;
}

// The first index from `from` below end whose mark bit is clear (end when none); the
// marked indices passed over are added to *marked. The common case in a sweep of young
// garbage, the very next index unmarked, is answered here without the scan.
inline int32_t NextUnmarked(const GCState& s, int32_t from, int32_t end, int64_t* marked) {
    if (from >= end) return end;
    const size_t w = static_cast<size_t>(from) >> 5;
    if (w >= s.bitmap.size() || ((s.bitmap[w] >> (from & 31)) & 1u) == 0) return from;
    return NextUnmarkedScan(s, from, end, marked);
}

// The first index from `from` below end whose slot the young-slot bitmap names and whose
// mark bit is clear (end when none); *words is the number of bitmap words read. A
// collection of generation 0 can free nothing else, so its walks pass over older objects
// without loading them. The bitmap is read afresh at each call: it moves when the table
// grows.
int32_t NextYoungUnmarked(const GCState& s, int32_t from, int32_t end, int32_t* words) {
    const uint32_t* young = GCObjectTable_YoungBits();
    const int32_t youngWords = GCObjectTable_YoungWords();
    const int32_t limit = std::min(end, youngWords * 32);
    int32_t i = from;
    *words = 0;
    while (i < limit) {
        const size_t w = static_cast<size_t>(i) >> 5;
        const uint32_t marked = w < s.bitmap.size() ? s.bitmap[w] : 0u;
        const int32_t wordEnd = std::min(limit, static_cast<int32_t>((w + 1) << 5));
        const int32_t n = wordEnd - (i & ~31);
        const uint32_t upTo = n >= 32 ? kFullWord : ((1u << n) - 1u);
        const uint32_t candidates = young[w] & ~marked & upTo & (kFullWord << (i & 31));
        ++*words;
        if (candidates != 0) return static_cast<int32_t>(w << 5) + std::countr_zero(candidates);
        i = wordEnd;
    }
    return end;
}

// True when the walks of the collection in progress may take the young-slot bitmap's
// path: it collects generation 0 only.
inline bool WalksYoungOnly(const GCState& s) {
    return s.target == 0;
}

// The object in slot index of table, or null. The table is passed in, read through the
// reference at each call: its slot array moves when it grows.
inline QBObjectBase* SlotIn(const GCObjectTable& table, int32_t index) {
    return static_cast<uint32_t>(index) < table.capacity ? table.slots[index] : nullptr;
}

// The object in slot index of the table, or null.
QBObjectBase* SlotAt(int32_t index) {
    return SlotIn(GCObjectTable_State(), index);
}

// The remembered sets of generations 0 to g that hold anything. Most are empty, and the
// sweep asks them for every dead object; the sweep itself stores no references (scripts
// run only between steps), so a set empty when the step starts stays empty, but for the
// engine work an instance or a root proxy does when it is detached: the list is taken
// again after such an object.
struct NonEmptyRememberedSets {
    GCGeneration* records[GC_GENERATION_COUNT];
    int32_t count = 0;

    NonEmptyRememberedSets(GCGeneration* all, int32_t g) {
        for (int32_t r = 0; r <= g; ++r)
            if (all[r].remembered->count != 0) records[count++] = &all[r];
    }
    // Takes object out of every set listed (a set may have emptied since).
    void Remove(QBObjectBase* object) const {
        for (int32_t k = 0; k < count; ++k) records[k]->RemoveObject(object);
    }
};

// The objects a sweep step condemns, handed on a run at a time (a call per dead object
// would cost more than the rest of its sweep); whatever is left goes when the step ends.
class CondemnedRun {
public:
    CondemnedRun() = default;
    CondemnedRun(const CondemnedRun&) = delete;
    CondemnedRun& operator=(const CondemnedRun&) = delete;
    ~CondemnedRun() { Flush(); }
    void Add(QBObjectBase* object) {
        objects_[count_++] = object;
        if (count_ == kSize) Flush();
    }

private:
    static constexpr size_t kSize = 64;
    void Flush() {
        if (count_ != 0) GCThread_Condemn(objects_, count_);
        count_ = 0;
    }
    QBObjectBase* objects_[kSize];
    size_t count_ = 0;
};

// ---- Dispose --------------------------------------------------------------------------------

void InvokeDispose(QBObjectBase* object, const RValue& callee) {
    if (Value_Kind(&callee) == VALUE_UNSET) return;
    Callback_InvokeSelfForEffect(object, &callee);
}

// Calls the dispose methods ("@@Dispose@@", and the "dispose" member the main-thread
// release would call) of a dead object that has one not yet called. The object is queued
// for marking: it and what it refers to live until a later collection. False when it
// has none.
bool DisposeObject(QBObjectBase* object) {
    const RValue* method = object->GetDisposeMethod();
    const RValue* release = object->GetReleaseDisposeMethod();
    if (method == nullptr && release == nullptr) return false;
    RValue unset;
    Value_InitUnset(&unset);
    unset.flags = 0;
    // Copied: a call may rewrite the members.
    const RValue first = method != nullptr ? *method : unset;
    const RValue second = release != nullptr ? *release : unset;
    object->flags |= OBJECT_FLAG_DISPOSED;
    GC_MarkObject(object, true);
    InvokeDispose(object, first);
    InvokeDispose(object, second);
    return true;
}

}  // namespace

// False while no member can hold a dispose method: neither "@@Dispose@@" nor "dispose"
// has ever been used as a member name, so the dispose pass would find nothing.
bool GCSweep_AnyDisposeMethodPossible() {
    return Variable_FindSlotId("@@Dispose@@") >= 0 || Variable_FindSlotId("dispose") >= 0;
}

// The dispose pass over the collected range. The table is read again by index after
// every call, because a dispose method may make objects and grow the table.
bool GCSweep_StepDispose(GCState& s, bool force) {
    const bool youngOnly = WalksYoungOnly(s);
    // Over young objects only, its cost follows the garbage as the sweep's does: it owes
    // all it has left, as the sweep does.
    Budget budget(s, force, youngOnly);
    while (s.cursor < s.rangeEnd) {
        int64_t marked = 0;
        int32_t words = 0;
        const int32_t i = youngOnly ? NextYoungUnmarked(s, s.cursor, s.rangeEnd, &words)
                                    : NextUnmarked(s, s.cursor, s.rangeEnd, &marked);
        if (!youngOnly) words = static_cast<int32_t>((i - s.cursor) >> 5);
        if (budget.Spend(1 + words)) {
            s.cursor = i;
            return false;
        }
        if (i >= s.rangeEnd) break;
        s.cursor = i + 1;
        QBObjectBase* object = SlotAt(i);
        if (object == nullptr || object->generation > s.target || GCMark_IsMarked(object) ||
            (object->flags & (OBJECT_FLAG_DISPOSED | OBJECT_FLAG_QUEUED)) != 0)
            continue;
        if (budget.Spend(DisposeObject(object) ? kWorkPerClockCheck : 2, 1)) return false;
    }
    s.cursor = s.rangeEnd;
    return true;
}

// ---- Sweep ----------------------------------------------------------------------------------

namespace {

// Takes a dead object out of the remembered sets and the table (its weak references
// cleared) and condemns it. Detaching an instance or a container may change the sets.
void CondemnDead(QBObjectBase* object, NonEmptyRememberedSets* remembered, GCGeneration* records, int32_t g,
                 CondemnedRun* condemned) {
    remembered->Remove(object);
    object->ClearWeakRefs();
    if (object->objectKind == OBJECT_KIND_INSTANCE || object->objectKind == OBJECT_KIND_CONTAINER)
        *remembered = NonEmptyRememberedSets(records, g);
    GCObjectTable_Remove(object);
    condemned->Add(object);
    ++records[g].collected;
}

// The sweep of a collection of generation 0: only the slots the young-slot bitmap names
// are visited, so its cost follows the young objects, not the whole table. It owes all
// it has left (see GC_StepPastHardDeadline).
bool SweepYoung(GCState& s, bool force) {
    GCGeneration* records = GC_GetGeneration(0);
    NonEmptyRememberedSets remembered(records, 0);
    const GCObjectTable& table = GCObjectTable_State();
    CondemnedRun condemned;
    Budget budget(s, force, true);
    while (s.cursor < s.rangeEnd) {
        int32_t words = 0;
        const int32_t i = NextYoungUnmarked(s, s.cursor, s.rangeEnd, &words);
        if (budget.Spend(words)) {
            s.cursor = i;
            return false;
        }
        if (i >= s.rangeEnd) break;
        s.cursor = i + 1;
        // Young garbage mostly lies in runs of slots (objects made one after another), so
        // the slot a few ahead is likely the next one visited.
        if (i + kPrefetchAhead < s.rangeEnd)
            Prefetch_Record<sizeof(QBObjectBase)>(SlotIn(table, i + kPrefetchAhead));
        QBObjectBase* object = SlotIn(table, i);
        // The bit is a hint; the object's own generation and mark decide (a stale bit goes).
        if (object == nullptr || object->generation > 0) {
            GCObjectTable_SetYoung(i, false);
            continue;
        }
        if (GCMark_IsMarked(object)) continue;
        if (object->tableIndex != i) {
            DebugConsole_Printf("Entry in wrong slot - entry = %d, actual = %d\n", object->tableIndex, i);
            continue;
        }
        CondemnDead(object, &remembered, records, 0, &condemned);
        if (budget.Spend(kObjectWork, 1)) return false;
    }
    s.cursor = s.rangeEnd;
    return true;
}

}  // namespace

// Every unmarked object of generations 0 to g in the range leaves the remembered sets and
// the table (its weak references cleared) and is condemned, to be freed by the thread or
// by later steps.
bool GCSweep_Step(GCState& s, bool force) {
    if (WalksYoungOnly(s)) return SweepYoung(s, force);
    const int32_t g = s.target;
    GCGeneration* records = GC_GetGeneration(0);
    NonEmptyRememberedSets remembered(records, g);
    const GCObjectTable& table = GCObjectTable_State();
    CondemnedRun condemned;
    Budget budget(s, force);
    while (s.cursor < s.rangeEnd && s.sweepSeen < s.sweepLimit) {
        int64_t marked = 0;
        const int32_t i = NextUnmarked(s, s.cursor, s.rangeEnd, &marked);
        s.sweepSeen += marked;
        if (budget.Spend(1 + static_cast<int32_t>((i - s.cursor) >> 5))) {
            s.cursor = i;
            return false;
        }
        if (i >= s.rangeEnd) break;
        s.cursor = i + 1;
        if (i + kPrefetchAhead < s.rangeEnd)
            Prefetch_Record<sizeof(QBObjectBase)>(SlotIn(table, i + kPrefetchAhead));
        QBObjectBase* object = SlotIn(table, i);
        if (object == nullptr) continue;
        ++s.sweepSeen;
        if (object->generation > g || GCMark_IsMarked(object)) continue;  // older, or made alive
        if (object->tableIndex != i) {
            DebugConsole_Printf("Entry in wrong slot - entry = %d, actual = %d\n", object->tableIndex, i);
            continue;
        }
        CondemnDead(object, &remembered, records, g, &condemned);
        if (budget.Spend(kObjectWork, 1)) return false;
    }
    s.cursor = s.rangeEnd;
    return true;
}

void GCSweep_Begin(GCState& s) {
    GCMark_ClearGrayStack();  // fully processed: this only drops the entries
    s.threadedInEffect = s.threadedWanted && GC_IsThreadRunning();
    s.phaseGeneration = kSweepPhase;
    GCThread_OpenGarbage();
    GC_GetGeneration(s.target)->collected = 0;
    s.cursor = s.rangeStart;
    s.sweepSeen = 0;
    s.sweepLimit = GCObjectTable_LiveCount();
    s.phase = GCPhase::Sweep;
}

// The remembered sets of generations below g - 1 move up one generation, as their
// objects are promoted; then generation 0's set receives what the barrier kept aside
// for it during the collection.
void GCSweep_ShiftRememberedSets(GCState& s, int32_t g) {
    for (int32_t r = g - 2; r >= 0; --r) {
        PtrHashMap* from = GC_GetGeneration(r)->remembered;
        PtrHashMap* to = GC_GetGeneration(r + 1)->remembered;
        from->ForEach([to](void* key, void* value) { to->Insert(key, value); });
        from->Clear(true);
    }
    for (QBObjectBase* object : s.youngAfterShift) GC_GetGeneration(0)->Remember(object);
    s.youngAfterShift.clear();
}

// ---- Promotion and compaction ---------------------------------------------------------------

// Packs the range of generations 0 to g towards its start. The range stays reserved (new
// objects are placed outside it) until the packing is done.
void GCSweep_BeginCompaction(GCState& s, int32_t g) {
    int32_t lowest = INT_MAX;
    int32_t highest = -1;
    for (int32_t r = 0; r <= g; ++r) {
        GCGeneration* record = GC_GetGeneration(r);
        lowest = std::min(lowest, record->lowest);
        highest = std::max(highest, record->highest);
        record->ClearBounds();
    }
    highest = std::min(highest, GCObjectTable_Capacity() - 1);
    if (highest < lowest) {
        s.cursor = 0;
        s.compactEnd = 0;
    } else {
        s.cursor = lowest;
        s.compactEnd = highest + 1;
        s.compactPlaced = lowest - 1;
        s.compactTail = s.compactEnd;
        s.rangeStart = std::min(s.rangeStart, lowest);
        s.rangeEnd = std::max(s.rangeEnd, highest + 1);
    }
    s.phase = GCPhase::Compact;
}

// Promotes the objects of generations below g - 1 that existed when the collection
// started by one and moves each object down to the first empty slot after the last one
// placed, its table index updated. It owes all it has left (it stops at the step's hard
// deadline only): while it runs, what it has still to pack is reserved, and new objects
// take the empty slots outside it, or grow the table once there are none.
bool GCSweep_StepCompact(GCState& s, bool force) {
    const int32_t g = s.target;
    const GCObjectTable& table = GCObjectTable_State();
    Budget budget(s, force, true);
    while (s.cursor < s.compactEnd) {
        const int32_t m = s.cursor++;
        QBObjectBase* object = SlotIn(table, m);
        if (object == nullptr) {
            if (budget.Spend(1)) return false;
            continue;
        }
        // Objects made during this collection have survived none: they stay where they are.
        if (object->generation < g - 1 && object->creationCounter != s.counter) ++object->generation;
        int32_t position = m;
        if (s.compactPlaced + 1 < m) {
            GCObjectTable_Move(m, s.compactPlaced + 1);
            if (GCObjectTable_Get(s.compactPlaced + 1) == object) position = s.compactPlaced + 1;
        }
        s.compactPlaced = position;
        GCObjectTable_SetYoung(position, object->generation == 0);
        GC_GetGeneration(GC_ClampGeneration(object->generation))->IncludeIndex(position);
        if (budget.Spend(4, 1)) return false;
    }
    GCObjectTable_ClearFreeIndexStack();
    return true;
}

int32_t GC_ClaimReservedSlot() {
    GCState& s = GC_State();
    if (!s.inProgress || s.phase != GCPhase::Compact) return -1;
    const GCObjectTable& table = GCObjectTable_State();
    // The packing front first: every slot between the last one placed and the walk's cursor
    // is empty (the walk moved its objects down or found it so), and a new object put there
    // counts as placed, so the walk never finds its next slot taken. Once the walk is
    // packed up to its cursor, slots ahead of it from the top down: the walk packs their
    // new objects with the rest. The tail only moves down, so the slots looked at over one
    // compaction are at most its range.
    if (s.compactPlaced + 1 < s.cursor && SlotIn(table, s.compactPlaced + 1) == nullptr) return ++s.compactPlaced;
    while (s.compactTail > s.cursor) {
        const int32_t index = --s.compactTail;
        if (SlotIn(table, index) == nullptr) return index;
    }
    return -1;
}
