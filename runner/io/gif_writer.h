// The GIF writer behind the gif_* built-ins: a table of open GIFs addressed by id, each
// with a fixed size, a background colour, its frames and the binary buffer it is written
// into. Frames come from 32-bit pixels (red in the low byte), either mapped onto a fixed
// 8 x 8 x 4 colour cube or colour-reduced to a palette of their own; finishing a GIF
// encodes every frame (each looping forever, with its delay) through giflib into the
// buffer and frees the slot. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "io/gif_quantise.h"

// Largest width or height the format can carry.
constexpr int32_t GIF_MAX_SIDE = 65535;
// Largest frame, in pixels: every frame is kept in memory until the GIF is finished.
constexpr int64_t GIF_MAX_FRAME_PIXELS = int64_t{1} << 24;
// Most bytes of pixel indexes one GIF may hold over all its frames.
constexpr int64_t GIF_MAX_STORED_BYTES = int64_t{1} << 30;
// Bytes the buffer of a new GIF starts with (it grows as the encoder writes).
constexpr int32_t GIF_BUFFER_START_SIZE = 16384;

// The cube index of a colour (red in the low byte, green next, blue in the third byte).
uint8_t GifWriter_CubeIndex(uint32_t colour);
// The colour of cube entry index (0 to 255).
GifRgb GifWriter_CubeColour(int32_t index);
// The sampling factor of a quality code: 0 for quality 0 (no quantisation: cube colours),
// 30, 10 and 1 for qualities 1, 2 and 3, 10 for any other code.
int32_t GifWriter_SamplingFactor(int32_t quality);

// Opens a GIF of width x height pixels in the first free slot of the table (doubling it
// when full) with a new growing buffer: its id. -1 with *error when a side is outside
// 1 to GIF_MAX_SIDE, the frame would exceed GIF_MAX_FRAME_PIXELS, or no buffer can be made.
int32_t GifWriter_Open(int32_t width, int32_t height, uint8_t backgroundIndex, std::string* error);
// True when gif names an open GIF.
bool GifWriter_Exists(int32_t gif);
// Frames added to an open GIF so far; -1 for an id that names none.
int32_t GifWriter_FrameCount(int32_t gif);
// The background index of an open GIF; -1 for an id that names none.
int32_t GifWriter_BackgroundIndex(int32_t gif);
// Slots of the table (open or free).
int32_t GifWriter_TableSize();

// Results of GifWriter_AddFrame.
enum class GifAddResult {
    Added,      // the frame is stored
    NoGif,      // the id names no open GIF
    TooSmall,   // quantisation asked for a frame of fewer than GIF_QUANTISE_MIN_PIXELS
    TooLarge,   // the GIF would hold more than GIF_MAX_STORED_BYTES
    BadPixels,  // a negative surface size, or no pixels for a non-empty surface
};

// Adds a frame captured from a surface of surfaceWidth x surfaceHeight pixels (row by
// row): the frame shows the GIF-sized rectangle of the surface whose top-left corner is
// (x, y). Frame pixels outside the surface keep the background index (quality 0) or
// count as the pixel 0 (quantised). delay is in hundredths of a second (clamped to the
// format's 0 to 65535).
GifAddResult GifWriter_AddFrame(int32_t gif, const uint32_t* pixels, int32_t surfaceWidth,
                                int32_t surfaceHeight, int32_t x, int32_t y, int32_t delay, int32_t quality);

// Results of GifWriter_Finish.
enum class GifFinishResult {
    Written,        // *bufferIndex holds the whole GIF; the slot is free
    NoGif,          // the id names no open GIF
    NoFrames,       // nothing to write: the GIF stays open
    BufferDeleted,  // the GIF's buffer was deleted meanwhile: the GIF is dropped
    WriteFailed,    // the encoder failed (*detail says why): GIF and buffer are dropped
};

// Encodes the open GIF into its buffer (screen, every frame with its two extension blocks
// and pixels, trailer) and frees its slot; on Written the buffer at *bufferIndex is the
// caller's from then on.
GifFinishResult GifWriter_Finish(int32_t gif, int32_t* bufferIndex, std::string* detail);

// Drops every open GIF and deletes the buffers they still own (shutdown, tests).
void GifWriter_Reset();
