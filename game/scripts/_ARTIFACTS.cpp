// Script asset _ARTIFACTS (the artifact table's part): the array of the 24 artifacts that
// the main controller keeps in `artifacts_list`.
//
// Not built yet (issue G02, with the content import): reading an artifact's record file, so
// artifact_get_struct answers -4, the mark of an artifact without a record, for every id and
// the array holds 24 of them; and the asset's other five functions.
#include "qvl.h"

namespace {

constexpr int32_t kRecords = 24;
constexpr double kNoRecord = -4;

}  // namespace

RValue* qvl_GlobalScript__ARTIFACTS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__ARTIFACTS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::artifact_init, qvl_Script_artifact_init);
    BindMethod(gv::artifact_get_struct, qvl_Script_artifact_get_struct);
    return result;
}

// artifact_init(): a new array whose slot i is artifact_get_struct(i), for the ids 0 to 23.
RValue* qvl_Script_artifact_init(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_artifact_init", self, other, result, argc, args, 0);
    Local table, record;
    f.line(1);
    Builtin(f, bi::array_create, &table.v, static_cast<double>(kRecords));
    f.line(2);
    for (int32_t id = 0; id < kRecords; ++id) {
        Script(f, qvl_Script_artifact_get_struct, &record.v, id);
        Element_Set(table, id, record);
    }
    f.line(3);
    return Return(f, table);
}

// artifact_get_struct(id): the artifact's record; not built, so always -4 (no record).
RValue* qvl_Script_artifact_get_struct(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_artifact_get_struct", self, other, result, argc, args, 1);
    f.line(1);
    return Return(f, Local(kNoRecord));
}
