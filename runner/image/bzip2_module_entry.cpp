// The bzip2 module itself: libbz2's one-call decompression behind the module's table. Built
// with hidden symbols, so only the table is exported.
#include "image/bzip2_module.h"

#include <bzlib.h>

namespace {

bool Unpack(uint8_t* out, unsigned* outLength, const uint8_t* source, unsigned sourceLength) {
    // small = 1: the slower decoder that needs a fraction of the memory; no messages.
    return BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out), outLength,
                                      const_cast<char*>(reinterpret_cast<const char*>(source)), sourceLength,
                                      1, 0) == BZ_OK;
}

}  // namespace

extern "C" [[gnu::visibility("default")]] const RunnerBzip2ModuleTable* RunnerBzip2Module_Table() {
    static const RunnerBzip2ModuleTable table{Unpack};
    return &table;
}
