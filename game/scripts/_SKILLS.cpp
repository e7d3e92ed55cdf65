// Script asset _SKILLS (the skill table's part): the table of the 12 skills that the main
// controller keeps in `skills_list`.
//
// Not built yet (issue G02, with the content import): reading a skill's record file, so
// skills_get_struct answers -4, the mark of a skill without a record, for every id and the
// table holds 12 of them; and the asset's other four functions.
#include "qvl.h"

namespace {

constexpr int32_t kRecords = 12;
constexpr double kNoRecord = -4;

}  // namespace

RValue* qvl_GlobalScript__SKILLS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__SKILLS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::skills_set_list, qvl_Script_skills_set_list);
    BindMethod(gv::skills_get_struct, qvl_Script_skills_get_struct);
    return result;
}

// skills_set_list(): a new list whose entry i is skills_get_struct(i), for every skill id.
RValue* qvl_Script_skills_set_list(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_skills_set_list", self, other, result, argc, args, 0);
    Local list, record;
    f.line(1);
    Builtin(f, bi::ds_list_create, &list.v);
    f.line(2);
    for (int32_t id = 0; id < kRecords; ++id) {
        Script(f, qvl_Script_skills_get_struct, &record.v, id);
        Builtin(f, bi::ds_list_set, nullptr, list, id, record);
    }
    f.line(3);
    return Return(f, list);
}

// skills_get_struct(id): the skill's record; not built, so always -4 (no record).
RValue* qvl_Script_skills_get_struct(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_skills_get_struct", self, other, result, argc, args, 1);
    f.line(1);
    return Return(f, Local(kNoRecord));
}
