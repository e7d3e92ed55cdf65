// Script asset _IMPORT: unpacking the packed content file into "DATA/".
//
// Not built: the unpacking itself (descrambling, the table files and the seven record
// splitters). import_data_external is here so that the start-up calls it where it stands;
// until it is built it writes nothing, and the game runs without content records.
#include "qvl.h"

RValue* qvl_GlobalScript__IMPORT(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__IMPORT", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::import_data_external, qvl_Script_import_data_external);
    return result;
}

// import_data_external(): not built (see above); returns undefined.
RValue* qvl_Script_import_data_external(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_import_data_external", self, other, result, argc, args, 0);
    return result;
}
