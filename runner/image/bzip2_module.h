// The bzip2 module (librunner_bzip2.so): bzip2's decompression of packed texture pages.
// Linked into the runner, libbz2 was loaded and relocated at every start-up, some 70 KB
// resident by the first frame, for games that mostly have no packed page; the runner opens
// the module beside its executable at the first page it unpacks.
#pragma once

#include <cstdint>

// The module's file name, looked for in the runner executable's folder.
constexpr const char* kBzip2ModuleName = "librunner_bzip2.so";

// The module's entry points.
struct RunnerBzip2ModuleTable {
    // Unpacks the whole bzip2 stream source (sourceLength bytes) into out, which holds
    // *outLength bytes: true and *outLength set to the bytes written, or false when the
    // stream is damaged, truncated or unpacks to more than *outLength bytes.
    bool (*unpack)(uint8_t* out, unsigned* outLength, const uint8_t* source, unsigned sourceLength);
};

extern "C" {
// What the module exports: its table, which lives as long as the module.
using RunnerBzip2Module_TableFn = const RunnerBzip2ModuleTable* (*)();
}

// The module's table, the module opened by the first call (once, whichever thread asks
// first); null when it cannot be loaded.
const RunnerBzip2ModuleTable* Bzip2Module_Table();
