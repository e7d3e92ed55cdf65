// The runner's side of the Ogg Vorbis decoder module: opened at the first Ogg sound, once.
#include "sound/tremor_module.h"

#include "host/library.h"

const RunnerTremorModuleTable* TremorModule_Table() {
    static const RunnerTremorModuleTable* const table =
        Host_LibraryOpenModuleTable<RunnerTremorModuleTable>(kTremorModuleName, "RunnerTremorModule_Table");
    return table;
}

int Tremor_OpenCallbacks(void* source, OggVorbis_File* file, ov_callbacks callbacks) {
    const RunnerTremorModuleTable* tremor = TremorModule_Table();
    if (tremor == nullptr) return OV_ENOTVORBIS;
    return tremor->openCallbacks(source, file, nullptr, 0, callbacks);
}
