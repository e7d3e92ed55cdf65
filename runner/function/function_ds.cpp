/*
 * Builds the table that binds each ds_* script name to its handler and argument count, hands it to
 * the function registry, and defines the two handlers that belong to no single kind of structure.
 * DataStructures_Register passes the rows on as they stand, so a row's place here fixes its index.
 * The other handlers are defined elsewhere and only named in the table. F_DsExists is the one
 * function here that looks at live structures: it picks a lookup by kind and holds the
 * data-structure lock while doing so.
 */
#include "function/function_ds.h"

#include <cstdint>

#include "code/argument_check.h"
#include "code/script_error.h"
#include "function/function_ds_grid.h"
#include "function/function_ds_handlers.h"
#include "function/function_ds_secure.h"
#include "function/function_ds_stack_handlers.h"
#include "function/function_ds_support.h"
#include "function/function_registry.h"
#include "support/ds_common.h"
#include "support/ds_grid.h"
#include "support/ds_priority.h"
#include "support/ds_queue.h"
#include "support/ds_registry.h"
#include "support/ds_stack.h"

namespace {

// In registration order: the order is the table index that compiled code calls.
constexpr BuiltinRow kDsFunctions[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},
    // Stacks.
    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},
    {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},
    // Queues.
    {"ds_queue_create", F_DsQueueCreate, 0},
    {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},
    {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},
    // Lists.
    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_is_map", F_DsListIsMap, 2},
    {"ds_list_is_list", F_DsListIsList, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
    // Maps.
    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_keys_to_array", F_DsMapKeysToArray, -1},
    {"ds_map_values_to_array", F_DsMapValuesToArray, -1},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_is_map", F_DsMapIsMap, 2},
    {"ds_map_is_list", F_DsMapIsList, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
    // Secure map files.
    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},
    // Priority queues.
    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},
    // Grids.
    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridAdd, 4},
    {"ds_grid_multiply", F_DsGridMultiply, 4},
    {"ds_grid_set_region", F_DsGridSetRegion, 6},
    {"ds_grid_add_region", F_DsGridAddRegion, 6},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_get_sum", F_DsGridGetSum, 5},
    {"ds_grid_get_max", F_DsGridGetMax, 5},
    {"ds_grid_get_min", F_DsGridGetMin, 5},
    {"ds_grid_get_mean", F_DsGridGetMean, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
    {"ds_grid_value_exists", F_DsGridValueExists, 6},
    {"ds_grid_value_x", F_DsGridValueX, 6},
    {"ds_grid_value_y", F_DsGridValueY, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
};
// Guards the fixed table size: a row added or dropped without a matching change of 136 stops the
// build. Only the count is checked, so two swapped rows would still compile while changing the
// indexes that compiled code calls. A -1 in the third field goes with handlers that take a varying
// number of arguments, such as F_DsListAdd, which loops up to argc.
static_assert(sizeof(kDsFunctions) / sizeof(kDsFunctions[0]) == 136,
              "the data-structure group has 136 built-ins");

}  // namespace

// The rows go in as one block in table order, so a row inserted in the middle shifts the index of
// those after it. DsGrid_InstallAccessors refers to the ds_grid_set and ds_grid_get rows by name,
// so those two strings have to match the ones it passes to Function_Replace.
void DataStructures_Register() {
    Function_AddRows(kDsFunctions);
}

// Converts argument 0 to a real and passes it on; result is left untouched. No structure index is
// taken, so the precision is not set for one structure alone.
DS_BUILTIN(F_DsSetPrecision) {
    DsPrecision_Set(DsArg_Real(argc, args, 0));
}

// Answers 1 when the index names a live structure of the asked kind, otherwise 0. The index alone
// is not enough, because each kind has its own lookup: with list 3 live and no map 3, asking for
// index 3 gives 1 for DS_KIND_LIST and 0 for DS_KIND_MAP.
DS_BUILTIN(F_DsExists) {
    // One hold covers the whole handler, whichever table is searched; the guard lets go on return,
    // after the answer is written. The pointers found are only compared with null, so none is used
    // once the lock is released.
    DsMutexGuard hold;
    // Set before the arguments are converted, so result already holds a real 0 should a conversion
    // leave early.
    Value_SetReal(result, 0.0);
    const int32_t index = DsArg_Int32(argc, args, 0);
    const int32_t kind = DsArg_Int32(argc, args, 1);
    bool live = false;
    switch (kind) {
        case DS_KIND_MAP:
            // Maps and lists are asked through their tables' Get, the other four kinds through a
            // Find function; in both forms null means nothing live at that index.
            live = DsTables_Maps().Get(index) != nullptr;
            break;
        case DS_KIND_LIST:
            live = DsTables_Lists().Get(index) != nullptr;
            break;
        case DS_KIND_STACK:
            live = DsStack_Find(index) != nullptr;
            break;
        case DS_KIND_QUEUE:
            live = DsQueue_Find(index) != nullptr;
            break;
        case DS_KIND_GRID:
            live = DsGrid_Find(index) != nullptr;
            break;
        case DS_KIND_PRIORITY:
            live = DsPriority_Find(index) != nullptr;
            break;
        // An unknown kind is not an error here: live keeps its false and the script gets 0.
        default:
            break;
    }
    // The answer is a real, 1 or 0, unlike that of ds_list_is_map, which is stored with
    // Value_SetBool.
    Value_SetReal(result, live ? 1.0 : 0.0);
}
