// The JPEG module (librunner_jpeg.so): libjpeg's decoding. Linking libjpeg into the runner
// cost every start-up the loading and relocation of a library that only games with JPEG
// images use, so the runner opens the module beside its executable at the first JPEG it
// decodes or measures.
#pragma once

#include <cstddef>
#include <cstdint>

// The module's file name, looked for in the runner executable's folder.
constexpr const char* kJpegModuleName = "librunner_jpeg.so";

// The module's entry points, for data that is neither null nor empty.
struct RunnerJpegModuleTable {
    // Pixels made with new[] that the caller owns, or null (image_jpeg.h's ReadJPEG).
    uint32_t* (*read)(const uint8_t* data, size_t size, int32_t* width, int32_t* height);
    // Width and height from the header alone (image_jpeg.h's JPEG_GetSize, which has already
    // set both to -1).
    bool (*getSize)(const uint8_t* data, size_t size, int32_t* width, int32_t* height);
};

extern "C" {
// What the module exports: its table, which lives as long as the module.
using RunnerJpegModule_TableFn = const RunnerJpegModuleTable* (*)();
}

// The module's table, the module opened by the first call (once, whichever thread asks
// first); null when it cannot be loaded.
const RunnerJpegModuleTable* JpegModule_Table();
