// Script asset _QUESTS (the quest table's part): the table of the 100 quests that the main
// controller keeps in `quests_list`.
//
// Not built yet (issue G02, with the content import): reading a quest's record file, so
// quests_get_struct answers -4, the mark of a quest without a record, for every id and the
// table holds 100 of them; and the asset's other six functions.
#include "qvl.h"

namespace {

constexpr int32_t kRecords = 100;
constexpr double kNoRecord = -4;

}  // namespace

RValue* qvl_GlobalScript__QUESTS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__QUESTS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::quests_set_list, qvl_Script_quests_set_list);
    BindMethod(gv::quests_get_struct, qvl_Script_quests_get_struct);
    return result;
}

// quests_set_list(): a new list whose entry i is quests_get_struct(i), for every quest id.
RValue* qvl_Script_quests_set_list(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_quests_set_list", self, other, result, argc, args, 0);
    Local list, record;
    f.line(1);
    Builtin(f, bi::ds_list_create, &list.v);
    f.line(2);
    for (int32_t id = 0; id < kRecords; ++id) {
        Script(f, qvl_Script_quests_get_struct, &record.v, id);
        Builtin(f, bi::ds_list_set, nullptr, list, id, record);
    }
    f.line(3);
    return Return(f, list);
}

// quests_get_struct(id): the quest's record; not built, so always -4 (no record).
RValue* qvl_Script_quests_get_struct(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_quests_get_struct", self, other, result, argc, args, 1);
    f.line(1);
    return Return(f, Local(kNoRecord));
}
