// The Ogg Vorbis decoder module itself: Tremor behind the module's table. Built with hidden
// symbols, so only the table is exported.
#include "sound/tremor_module.h"

extern "C" [[gnu::visibility("default")]] const RunnerTremorModuleTable* RunnerTremorModule_Table() {
    static const RunnerTremorModuleTable table{ov_open_callbacks, ov_clear,     ov_read,      ov_info,
                                               ov_pcm_total,      ov_raw_total, ov_time_total, ov_pcm_seek,
                                               ov_raw_seek,       ov_time_seek, ov_pcm_tell};
    return &table;
}
