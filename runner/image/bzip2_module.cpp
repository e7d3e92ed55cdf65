// The runner's side of bzip2: the decompressor is in the bzip2 module (bzip2_module.h),
// opened at the first packed page; without the module every packed page is refused, as a
// damaged stream is.
#include "image/bzip2_module.h"

#include "host/library.h"

const RunnerBzip2ModuleTable* Bzip2Module_Table() {
    static const RunnerBzip2ModuleTable* const table =
        Host_LibraryOpenModuleTable<RunnerBzip2ModuleTable>(kBzip2ModuleName, "RunnerBzip2Module_Table");
    return table;
}
