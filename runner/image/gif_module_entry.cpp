// The GIF module itself: giflib's reading and writing behind the module's table. Built with
// hidden symbols, so only the table is exported.
#include "image/gif_module_parts.h"

extern "C" [[gnu::visibility("default")]] const RunnerGifModuleTable* RunnerGifModule_Table() {
    static const RunnerGifModuleTable table{GifModule_Read, GifModule_Write};
    return &table;
}
