// The GIF module (librunner_gif.so): giflib's reading of GIF images and writing of the GIF
// writer's files. Linked into the runner, giflib was loaded and relocated at every start-up
// for games that mostly neither load a GIF nor write one, so the runner opens the module
// beside its executable at the first GIF it reads or writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/gif_quantise.h"

// The module's file name, looked for in the runner executable's folder.
constexpr const char* kGifModuleName = "librunner_gif.so";

// How a read ended.
enum class GifModuleRead : int32_t {
    Decoded,   // the pixels are the caller's
    NotOpened, // giflib refused the data at its start
    Refused,   // a file giflib opened that the reader refuses (image_gif.h says when)
};

// One frame to write: width x height palette positions, its palette and its delay in
// hundredths of a second. giflib masks each row of positions to the palette's bits in place
// (which leaves 8-bit positions as they are), so they are writable.
struct GifModuleFrame {
    uint8_t* indexes;
    const GifRgb* palette;  // GIF_PALETTE_SIZE colours
    int32_t delay;
};

// A whole GIF to write: the screen (its colour map is the writer's fixed colour cube) and
// every frame, each looping forever.
struct GifModuleImage {
    int32_t width;
    int32_t height;
    uint8_t background;
    const GifRgb* screenPalette;  // GIF_PALETTE_SIZE colours
    const GifModuleFrame* frames;
    size_t frameCount;
};

// Where the written bytes go: count bytes taken, or fewer when they could not be.
using GifModuleOutput = int (*)(void* target, const uint8_t* bytes, int count);

// The module's entry points, for data that is neither null nor empty.
struct RunnerGifModuleTable {
    // The first frame over the logical screen as 32-bit pixels (image_gif.h's ReadGIF): on
    // Decoded, *pixels is a block made with new[] and *width, *height its size.
    GifModuleRead (*read)(const uint8_t* data, size_t size, uint32_t** pixels, int32_t* width, int32_t* height);
    // Encodes image through output: true when every byte was taken and giflib finished.
    // Otherwise *started tells whether giflib's encoder started and *reason is giflib's own
    // explanation of the failure (null when it gives none).
    bool (*write)(const GifModuleImage* image, GifModuleOutput output, void* target, bool* started,
                  const char** reason);
};

extern "C" {
// What the module exports: its table, which lives as long as the module.
using RunnerGifModule_TableFn = const RunnerGifModuleTable* (*)();
}

// The module's table, the module opened by the first call (once, whichever thread asks
// first); null when it cannot be loaded.
const RunnerGifModuleTable* GifModule_Table();
