#include "support/ds_registry.h"

#include "code/script_error.h"
#include "support/ds_common.h"
#include "support/ds_grid.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_priority.h"
#include "support/ds_queue.h"
#include "support/ds_stack.h"

// The tables and the cascade state are never destroyed: structures left at exit (a run that
// never reached DS_FreeAll) must not be cleared during static destruction, when the lock,
// the cascade state or the collector's registry may already be gone.
DsIndexTable<CDS_List>& DsTables_Lists() {
    static auto* const table = new DsIndexTable<CDS_List>();
    return *table;
}

DsIndexTable<CDS_Map>& DsTables_Maps() {
    static auto* const table = new DsIndexTable<CDS_Map>();
    return *table;
}

int32_t DsList_ReserveSlot() {
    return DsTables_Lists().Reserve();
}

int32_t DsMap_ReserveSlot() {
    DsMutexGuard hold;
    return DsTables_Maps().Reserve();
}

int32_t DsList_Create() {
    DsMutexGuard hold;
    return DsTables_Lists().Create();
}

int32_t DsMap_Create(int32_t bucketCount) {
    DsMutexGuard hold;
    return DsTables_Maps().Create(bucketCount);
}

CDS_List* DsList_Find(int32_t index) {
    return DsTables_Lists().Get(index);
}

CDS_Map* DsMap_Find(int32_t index) {
    return DsTables_Maps().Get(index);
}

CDS_List* DsList_Get(int32_t index) {
    CDS_List* list = DsTables_Lists().Get(index);
    if (list == nullptr) Runtime_Error("Data structure with index does not exist.");
    return list;
}

// The structure leaves its table before it is destroyed, so a mark inside it that names
// it again finds a freed entry and is only released.
void DsList_DestroyIndex(int32_t index) {
    DsMutexGuard hold;
    std::unique_ptr<CDS_List> list = DsTables_Lists().Take(index);
}

void DsMap_DestroyIndex(int32_t index) {
    DsMutexGuard hold;
    std::unique_ptr<CDS_Map> map = DsTables_Maps().Take(index);
}

int32_t DsTables_CountLists(int32_t* highest, int32_t* length) {
    return DsTables_Lists().CountLive(highest, length);
}

int32_t DsTables_CountMaps(int32_t* highest, int32_t* length) {
    DsMutexGuard hold;
    return DsTables_Maps().CountLive(highest, length);
}

void DS_FreeAll() {
    DsMutexGuard hold;
    for (int32_t i = 0; i < DsTables_Maps().Length(); ++i) DsMap_DestroyIndex(i);
    for (int32_t i = 0; i < DsTables_Lists().Length(); ++i) DsList_DestroyIndex(i);
    DsStacks_FreeAll();
    DsQueues_FreeAll();
    DsGrids_FreeAll();
    DsPriorities_FreeAll();
}

void DataStructures_FreeAll() {
    DS_FreeAll();
}

void DsTables_ResetForTest() {
    DS_FreeAll();
    DsMutexGuard hold;
    DsTables_Maps().Reset();
    DsTables_Lists().Reset();
    DsStacks_ResetForTest();
    DsQueues_ResetForTest();
    DsGrids_ResetForTest();
    DsPriorities_ResetForTest();
    DsPrecision_Set(1e-08);
}

// ---- Cascade ----------------------------------------------------------------------------------

namespace {

// Guarded by "DsMutex", which every clear holds.
struct CascadeState {
    std::vector<std::unique_ptr<CDS_List>> lists;
    std::vector<std::unique_ptr<CDS_Map>> maps;
    uint32_t stampCounter = 1;
    uint32_t latestListStamp = 1;
    uint32_t latestMapStamp = 1;
    // How many marks held by live structures outside the cascade name each list and map
    // index: built at the first mark a cascade meets, kept up to date as structures are
    // taken for destruction, dropped when the outermost cascade ends.
    bool holdersBuilt = false;
    std::vector<int32_t> listHolders;
    std::vector<int32_t> mapHolders;
};

CascadeState& Cascade() {
    static auto* const state = new CascadeState();
    return *state;
}

}  // namespace

int32_t g_DsCascadeDepth = 0;

void DsCascade::FinishOutermost() {
    CascadeState& state = Cascade();
    // Each destruction runs the structure's own clear, which may queue more.
    while (!state.lists.empty() || !state.maps.empty()) {
        if (!state.maps.empty()) {
            std::unique_ptr<CDS_Map> map = std::move(state.maps.back());
            state.maps.pop_back();
            map.reset();
        } else {
            std::unique_ptr<CDS_List> list = std::move(state.lists.back());
            state.lists.pop_back();
            list.reset();
        }
    }
    state.holdersBuilt = false;
    state.listHolders.clear();
    state.mapHolders.clear();
}

// The index a marked value names; -1 for kinds that hold no number.
static int32_t MarkedIndex(const RValue* value) {
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            return Real_TruncToInt32(value->real);
        case VALUE_INT32:
        case VALUE_REF:
            return value->i32;
        case VALUE_INT64:
            return value->i64 >= INT32_MIN && value->i64 <= INT32_MAX ? static_cast<int32_t>(value->i64) : -1;
        default:
            return -1;
    }
}

// The holder count of the structure a marked value names (a map mark first, as the cascade
// reads it), or null for an unmarked value or an index outside the tables.
static int32_t* HolderCount(CascadeState& state, const RValue* value) {
    std::vector<int32_t>* counts = nullptr;
    if ((value->kind & DS_MARK_MAP) != 0) {
        counts = &state.mapHolders;
    } else if ((value->kind & DS_MARK_LIST) != 0) {
        counts = &state.listHolders;
    } else {
        return nullptr;
    }
    const int32_t index = MarkedIndex(value);
    return index >= 0 && static_cast<size_t>(index) < counts->size() ? &(*counts)[index] : nullptr;
}

// Adds step to the holder count of every structure the marks of a list or map name.
static void CountMarks(CascadeState& state, CDS_List* list, int32_t step) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        if (int32_t* count = HolderCount(state, list->GetValue(i))) *count += step;
    }
}
static void CountMarks(CascadeState& state, CDS_Map* map, int32_t step) {
    map->ForEach([&](CDS_MapEntry* entry) {
        if (int32_t* count = HolderCount(state, &entry->value)) *count += step;
    });
}

// Counts the marks of every live structure in the tables that is not being cleared.
static void BuildHolders(CascadeState& state) {
    state.listHolders.assign(static_cast<size_t>(DsTables_Lists().Length()), 0);
    state.mapHolders.assign(static_cast<size_t>(DsTables_Maps().Length()), 0);
    for (int32_t i = 0; i < DsTables_Lists().Length(); ++i) {
        CDS_List* list = DsTables_Lists().Get(i);
        if (list != nullptr && !list->clearing) CountMarks(state, list, 1);
    }
    for (int32_t i = 0; i < DsTables_Maps().Length(); ++i) {
        CDS_Map* map = DsTables_Maps().Get(i);
        if (map != nullptr && !map->clearing) CountMarks(state, map, 1);
    }
    state.holdersBuilt = true;
}

// True when a live structure outside the cascade still marks what value names: a copy, or a
// second holder, keeps its nested structure until the last holder is cleared or destroyed.
static bool StillHeldElsewhere(CascadeState& state, const RValue* value) {
    if (!state.holdersBuilt) BuildHolders(state);
    const int32_t* count = HolderCount(state, value);
    return count != nullptr && *count > 0;
}

void DsCascade_ReleaseMarked(RValue* value) {
    CascadeState& state = Cascade();
    if ((value->kind & DS_MARK_MAP) != 0) {
        const int32_t index = MarkedIndex(value);
        CDS_Map* map = DsTables_Maps().Get(index);
        if (map != nullptr && !map->clearing && map->destroyStamp < state.latestMapStamp &&
            !(map->markShared && StillHeldElsewhere(state, value))) {
            map->destroyStamp = state.latestMapStamp = ++state.stampCounter;
            if (state.holdersBuilt) CountMarks(state, map, -1);
            state.maps.push_back(DsTables_Maps().Take(index));
        }
    } else if ((value->kind & DS_MARK_LIST) != 0) {
        const int32_t index = MarkedIndex(value);
        CDS_List* list = DsTables_Lists().Get(index);
        if (list != nullptr && !list->clearing && list->destroyStamp < state.latestListStamp &&
            !(list->markShared && StillHeldElsewhere(state, value))) {
            list->destroyStamp = state.latestListStamp = ++state.stampCounter;
            if (state.holdersBuilt) CountMarks(state, list, -1);
            state.lists.push_back(DsTables_Lists().Take(index));
        }
    }
    DsValue_Release(value);
}

void DsCascade_NoteShared(const RValue* value) {
    if ((value->kind & DS_MARK_MAP) != 0) {
        if (CDS_Map* map = DsTables_Maps().Get(MarkedIndex(value))) map->markShared = true;
    } else if ((value->kind & DS_MARK_LIST) != 0) {
        if (CDS_List* list = DsTables_Lists().Get(MarkedIndex(value))) list->markShared = true;
    }
}
