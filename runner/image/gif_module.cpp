// The runner's side of the GIF module: opened at the first GIF read or written, once.
#include "image/gif_module.h"

#include "host/library.h"

const RunnerGifModuleTable* GifModule_Table() {
    static const RunnerGifModuleTable* const table =
        Host_LibraryOpenModuleTable<RunnerGifModuleTable>(kGifModuleName, "RunnerGifModule_Table");
    return table;
}
