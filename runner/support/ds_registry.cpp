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
    const int32_t index = DsList_ReserveSlot();
    DsTables_Lists().Store(index, std::make_unique<CDS_List>());
    return index;
}

int32_t DsMap_Create(int32_t bucketCount) {
    DsMutexGuard hold;
    const int32_t index = DsMap_ReserveSlot();
    DsTables_Maps().Store(index, std::make_unique<CDS_Map>(bucketCount));
    return index;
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

template <class T>
static int32_t CountLive(const DsIndexTable<T>& table, int32_t* highest, int32_t* length) {
    int32_t live = 0;
    int32_t top = -1;
    for (int32_t i = 0; i < table.Length(); ++i) {
        if (table.Get(i) == nullptr) continue;
        ++live;
        top = i;
    }
    if (highest != nullptr) *highest = top;
    if (length != nullptr) *length = table.Length();
    return live;
}

int32_t DsTables_CountLists(int32_t* highest, int32_t* length) {
    return CountLive(DsTables_Lists(), highest, length);
}

int32_t DsTables_CountMaps(int32_t* highest, int32_t* length) {
    DsMutexGuard hold;
    return CountLive(DsTables_Maps(), highest, length);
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
    int32_t depth = 0;
    std::vector<std::unique_ptr<CDS_List>> lists;
    std::vector<std::unique_ptr<CDS_Map>> maps;
    uint32_t stampCounter = 1;
    uint32_t latestListStamp = 1;
    uint32_t latestMapStamp = 1;
};

CascadeState& Cascade() {
    static auto* const state = new CascadeState();
    return *state;
}

}  // namespace

DsCascade::DsCascade() : outermost_(Cascade().depth == 0) {
    ++Cascade().depth;
}

DsCascade::~DsCascade() {
    Finish();
    --Cascade().depth;
}

void DsCascade::Finish() {
    if (!outermost_) return;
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

void DsCascade_Release(RValue* value) {
    CascadeState& state = Cascade();
    if ((value->kind & DS_MARK_MAP) != 0) {
        const int32_t index = MarkedIndex(value);
        CDS_Map* map = DsTables_Maps().Get(index);
        if (map != nullptr && !map->clearing && map->destroyStamp < state.latestMapStamp) {
            map->destroyStamp = state.latestMapStamp = ++state.stampCounter;
            state.maps.push_back(DsTables_Maps().Take(index));
        }
    } else if ((value->kind & DS_MARK_LIST) != 0) {
        const int32_t index = MarkedIndex(value);
        CDS_List* list = DsTables_Lists().Get(index);
        if (list != nullptr && !list->clearing && list->destroyStamp < state.latestListStamp) {
            list->destroyStamp = state.latestListStamp = ++state.stampCounter;
            state.lists.push_back(DsTables_Lists().Take(index));
        }
    }
    DsValue_Release(value);
}
