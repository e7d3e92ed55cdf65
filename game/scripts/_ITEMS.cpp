// Script asset _ITEMS (the item table's part): the table of the 242 items that the main
// controller keeps in `items_list`, and the lookup of one entry.
//
// Not built yet (issue G02, with the content import): reading an item's record file, so
// item_get_struct answers -4, the mark of an item without a record, for every id and the
// table holds 242 of them; and the asset's other fifteen functions.
#include "objects.h"
#include "qvl.h"

namespace {

constexpr int32_t kItems = 242;
constexpr double kNoRecord = -4;

}  // namespace

RValue* qvl_GlobalScript__ITEMS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__ITEMS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::item_set_list, qvl_Script_item_set_list);
    BindMethod(gv::item_get_struct, qvl_Script_item_get_struct);
    BindMethod(gv::item_get_data, qvl_Script_item_get_data);
    return result;
}

// item_set_list(): a new list whose entry i is item_get_struct(i), for the ids 0 to 241.
RValue* qvl_Script_item_set_list(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_set_list", self, other, result, argc, args, 0);
    Local list, record;
    f.line(1);
    Builtin(f, bi::ds_list_create, &list.v);
    f.line(2);
    for (int32_t id = 0; id < kItems; ++id) {
        Script(f, qvl_Script_item_get_struct, &record.v, id);
        Builtin(f, bi::ds_list_set, nullptr, list, id, record);
    }
    f.line(3);
    return Return(f, list);
}

// item_get_struct(id): the item's record; not built, so always -4 (no record).
RValue* qvl_Script_item_get_struct(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_struct", self, other, result, argc, args, 1);
    f.line(1);
    return Return(f, Local(kNoRecord));
}

// item_get_data(id): entry id of the main controller's item table (undefined outside it).
RValue* qvl_Script_item_get_data(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_data", self, other, result, argc, args, 1);
    Local list;
    f.line(1);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::items_list, list);
    return Builtin(f, bi::ds_list_find_value, result, list, f.arg(0));
}
