// The runner's side of the zip module: opened at the first call, once; without it no archive
// opens.
#include "io/zip_module.h"

#include "host/library.h"

namespace {

const RunnerZipModuleTable* OpenZipModule() {
    HostLibrary library = Host_LibraryOpenBesideRunner(kZipModuleName);
    if (library == nullptr) return nullptr;
    const auto entry =
        reinterpret_cast<RunnerZipModule_TableFn>(Host_LibrarySymbol(library, "RunnerZipModule_Table"));
    const RunnerZipModuleTable* table = entry != nullptr ? entry() : nullptr;
    if (table == nullptr) Host_LibraryClose(library);
    return table;  // the module stays loaded for the rest of the run
}

}  // namespace

const RunnerZipModuleTable* ZipModule_Table() {
    static const RunnerZipModuleTable* const table = OpenZipModule();
    return table;
}
