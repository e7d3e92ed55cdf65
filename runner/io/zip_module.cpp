// The runner's side of the zip module: opened at the first call, once; without it no archive
// opens.
#include "io/zip_module.h"

#include "host/library.h"

const RunnerZipModuleTable* ZipModule_Table() {
    static const RunnerZipModuleTable* const table =
        Host_LibraryOpenModuleTable<RunnerZipModuleTable>(kZipModuleName, "RunnerZipModule_Table");
    return table;
}
