/*
 * Collects frames as one palette index per pixel in a table of records, then encodes a record
 * through the loaded GIF module into a buffer. Opening creates the buffer and claims a slot, each
 * added frame is converted and stored at once, and finishing takes the record out of the table
 * before encoding it. The slot number is the id, so an id can name a different GIF after its slot
 * is freed. A buffer is known by its index and generation together, which keeps the code from
 * writing to or freeing a later buffer that reuses the index.
 */
#include "io/gif_writer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "image/gif_module.h"

namespace {

constexpr int32_t kMaxDelay = 65535;

struct GifFrame {
    std::vector<uint8_t> indexes;  // width x height palette positions
    GifRgb palette[GIF_PALETTE_SIZE];
    int32_t delay = 0;
};

struct GifRecord {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t background = 0;
    int32_t bufferIndex = -1;
    uint32_t bufferGeneration = 0;  // the buffer is ours only while its slot keeps this
    // Sum of width x height over the stored frames, one byte per pixel; palettes are not counted.
    // AddFrame checks it against GIF_MAX_STORED_BYTES.
    int64_t storedBytes = 0;
    std::vector<GifFrame> frames;
};

// Where the encoder's output goes: the GIF's buffer, as long as it is still the one the
// GIF made.
struct OutputTarget {
    int32_t index;
    uint32_t generation;
    // Set by WriteToBuffer, so Encode learns of a buffer failure whatever the module reports.
    bool failed = false;
};

// A null entry is a free slot.
std::vector<std::unique_ptr<GifRecord>> g_table;

}  // namespace

// Packs three bits of red, three of green and two of blue. Red 200, green 100, blue 50 give levels
// 6, 3 and 0, so the index is 6 x 32 + 3 x 4 + 0 = 204; the highest levels, 7, 7 and 3, give 255.
uint8_t GifWriter_CubeIndex(uint32_t colour) {
    const uint32_t red = colour & 0xFF;
    const uint32_t green = (colour >> 8) & 0xFF;
    const uint32_t blue = (colour >> 16) & 0xFF;
    return static_cast<uint8_t>((red * 8 / 256) * 32 + (green * 8 / 256) * 4 + blue * 4 / 256);
}

// Undoes the packing of GifWriter_CubeIndex: index 204 splits into levels 6, 3 and 0 and yields
// red 207, green 111, blue 31.
GifRgb GifWriter_CubeColour(int32_t index) {
    const int32_t r = (index >> 5) & 7;
    const int32_t g = (index >> 2) & 7;
    const int32_t b = index & 3;
    // The middle of each level's range: (level + 0.5) x 255 / levels, rounded down.
    return GifRgb{static_cast<uint8_t>((2 * r + 1) * 255 / 16), static_cast<uint8_t>((2 * g + 1) * 255 / 16),
                  static_cast<uint8_t>((2 * b + 1) * 255 / 8)};
}

int32_t GifWriter_SamplingFactor(int32_t quality) {
    switch (quality) {
        case 0:
            return 0;
        case 1:
            return 30;
        case 2:
            return 10;
        case 3:
            return 1;
        default:
            return 10;
    }
}

// Null for a free slot as well as for an id out of range. Growing the table moves only the owning
// pointers, so the record itself stays where it is.
static GifRecord* Find(int32_t gif) {
    if (gif < 0 || gif >= static_cast<int32_t>(g_table.size())) return nullptr;
    return g_table[static_cast<size_t>(gif)].get();
}

// The first free slot, doubling the table (from 1 slot) when every slot is taken.
static int32_t FreeSlot() {
    for (size_t i = 0; i < g_table.size(); ++i)
        if (g_table[i] == nullptr) return static_cast<int32_t>(i);
    const size_t first = g_table.size();
    // The maximum is needed for the empty table, since doubling 0 adds nothing. The sizes run 1,
    // 2, 4 and so on; the added slots are null, and the first of them is returned.
    g_table.resize(std::max<size_t>(1, first * 2));
    return static_cast<int32_t>(first);
}

int32_t GifWriter_Open(int32_t width, int32_t height, uint8_t backgroundIndex, std::string* error) {
    // The product is taken in 64 bits because two sides of 65535 overflow 32. A frame of 4096 x
    // 4096 is exactly the limit of 2^24 pixels and is accepted.
    if (width < 1 || height < 1 || width > GIF_MAX_SIDE || height > GIF_MAX_SIDE ||
        int64_t{width} * height > GIF_MAX_FRAME_PIXELS) {
        if (error != nullptr)
            *error = "gif_open: dimensions " + std::to_string(width) + " x " + std::to_string(height) +
                     " out of range (each side 1 to 65535, at most " + std::to_string(GIF_MAX_FRAME_PIXELS) +
                     " pixels)";
        return -1;
    }
    auto record = std::make_unique<GifRecord>();
    record->width = width;
    record->height = height;
    record->background = backgroundIndex;
    // The buffer is made before a slot is claimed, so a failure here leaves the table unchanged.
    record->bufferIndex = Buffer_Create(GIF_BUFFER_START_SIZE, BUFFER_GROW, 1);
    if (record->bufferIndex < 0) {
        if (error != nullptr) *error = "gif_open: could not create the gif's buffer";
        return -1;
    }
    record->bufferGeneration = Buffer_GetGeneration(record->bufferIndex);
    const int32_t slot = FreeSlot();
    g_table[static_cast<size_t>(slot)] = std::move(record);
    return slot;
}

bool GifWriter_Exists(int32_t gif) {
    return Find(gif) != nullptr;
}

int32_t GifWriter_FrameCount(int32_t gif) {
    const GifRecord* record = Find(gif);
    return record != nullptr ? static_cast<int32_t>(record->frames.size()) : -1;
}

int32_t GifWriter_BackgroundIndex(int32_t gif) {
    const GifRecord* record = Find(gif);
    return record != nullptr ? record->background : -1;
}

int32_t GifWriter_TableSize() {
    return static_cast<int32_t>(g_table.size());
}

// The frame's pixels as the surface shows them at (x, y): inside(frame position, surface
// pixel) is called for every frame pixel that falls on the surface.
template <class Inside>
static void ForEachCoveredPixel(const GifRecord& gif, const uint32_t* pixels, int32_t surfaceWidth,
                                int32_t surfaceHeight, int32_t x, int32_t y, Inside inside) {
    for (int32_t row = 0; row < gif.height; ++row) {
        // Widened before adding, so a position near the 32-bit limits cannot overflow; negative
        // positions skip the rows above the surface.
        const int64_t sy = int64_t{y} + row;
        if (sy < 0 || sy >= surfaceHeight) continue;
        for (int32_t column = 0; column < gif.width; ++column) {
            const int64_t sx = int64_t{x} + column;
            if (sx < 0 || sx >= surfaceWidth) continue;
            inside(int64_t{row} * gif.width + column, pixels[sy * surfaceWidth + sx]);
        }
    }
}

GifAddResult GifWriter_AddFrame(int32_t gif, const uint32_t* pixels, int32_t surfaceWidth,
                                int32_t surfaceHeight, int32_t x, int32_t y, int32_t delay, int32_t quality) {
    GifRecord* record = Find(gif);
    if (record == nullptr) return GifAddResult::NoGif;
    // Null pixels are accepted for an empty surface, because the copy loop then skips every row
    // and never reads them.
    if (surfaceWidth < 0 || surfaceHeight < 0 ||
        (pixels == nullptr && int64_t{surfaceWidth} * surfaceHeight > 0))
        return GifAddResult::BadPixels;
    const int64_t count = int64_t{record->width} * record->height;
    const int32_t factor = GifWriter_SamplingFactor(quality);
    if (factor != 0 && count < GIF_QUANTISE_MIN_PIXELS) return GifAddResult::TooSmall;
    // Checked before the frame is allocated. The limit of 2^30 bytes leaves room for 64 frames of
    // the largest size, 2^24 pixels.
    if (record->storedBytes + count > GIF_MAX_STORED_BYTES) return GifAddResult::TooLarge;

    GifFrame frame;
    frame.delay = std::clamp(delay, 0, kMaxDelay);
    // In cube mode, pixels off the surface keep this background index; in quantised mode every
    // entry is overwritten.
    frame.indexes.assign(static_cast<size_t>(count), record->background);
    if (factor == 0) {
        ForEachCoveredPixel(
            *record, pixels, surfaceWidth, surfaceHeight, x, y,
            [&](int64_t at, uint32_t pixel) { frame.indexes[at] = GifWriter_CubeIndex(pixel); });
        for (int32_t i = 0; i < GIF_PALETTE_SIZE; ++i) frame.palette[i] = GifWriter_CubeColour(i);
    } else {
        // The quantiser needs one contiguous block of frame size, so the visible part is copied
        // out first. Pixels off the surface stay 0 and take part in the learning as black.
        std::vector<uint32_t> captured(static_cast<size_t>(count), 0);
        ForEachCoveredPixel(*record, pixels, surfaceWidth, surfaceHeight, x, y,
                            [&](int64_t at, uint32_t pixel) { captured[at] = pixel; });
        // The result needs no check: the size test above has already ensured enough pixels, and
        // neither pointer is null.
        Gif_Quantise(captured.data(), count, factor, frame.palette, frame.indexes.data());
    }
    record->frames.push_back(std::move(frame));
    record->storedBytes += count;
    return GifAddResult::Added;
}

// The encoder's output: appends the bytes to the GIF's buffer; a short count tells the
// encoder the write failed.
static int WriteToBuffer(void* output, const uint8_t* bytes, int count) {
    auto* target = static_cast<OutputTarget*>(output);
    // Looked up again on each write, so a buffer deleted during encoding stops the output.
    IBuffer* buffer = Buffer_GetIfGeneration(target->index, target->generation);
    if (buffer == nullptr || count < 0 || buffer->WriteRaw(BUFFER_U8, bytes, count) != BUFFER_OK) {
        target->failed = true;
        return 0;
    }
    return count;
}

// Encodes gif into its buffer through the GIF module; false with *detail when the module,
// giflib or the buffer failed.
static bool Encode(GifRecord& gif, std::string* detail) {
    const RunnerGifModuleTable* module = GifModule_Table();
    if (module == nullptr) {
        *detail = std::string("the encoder could not start (") + kGifModuleName + " could not be loaded)";
        return false;
    }
    GifRgb cube[GIF_PALETTE_SIZE];
    for (int32_t i = 0; i < GIF_PALETTE_SIZE; ++i) cube[i] = GifWriter_CubeColour(i);
    std::vector<GifModuleFrame> frames;
    frames.reserve(gif.frames.size());
    // These entries point into the record's own index vectors, so gif.frames must not change until
    // the module's write returns.
    for (GifFrame& frame : gif.frames)
        frames.push_back(GifModuleFrame{frame.indexes.data(), frame.palette, frame.delay});
    const GifModuleImage image{gif.width, gif.height, gif.background, cube, frames.data(), frames.size()};
    OutputTarget target{gif.bufferIndex, gif.bufferGeneration};
    bool started = false;
    const char* reason = nullptr;
    // Success needs both the module's result and a clean target. Before the start, the module's
    // own reason is reported; after it, a buffer failure takes precedence over that reason.
    if (module->write(&image, WriteToBuffer, &target, &started, &reason) && !target.failed) return true;
    if (!started)
        *detail = reason != nullptr ? reason : "the encoder could not start";
    else
        *detail = target.failed ? "the gif's buffer could not take the bytes"
                                : (reason != nullptr ? reason : "write failed");
    return false;
}

// Deletes the GIF's buffer when it is still the one the GIF made and nothing uses it.
static void FreeOwnBuffer(const GifRecord& gif) {
    IBuffer* buffer = Buffer_GetIfGeneration(gif.bufferIndex, gif.bufferGeneration);
    if (buffer != nullptr && buffer->users == 0) Buffer_Free(gif.bufferIndex);
}

GifFinishResult GifWriter_Finish(int32_t gif, int32_t* bufferIndex, std::string* detail) {
    if (bufferIndex != nullptr) *bufferIndex = -1;
    GifRecord* record = Find(gif);
    if (record == nullptr) return GifFinishResult::NoGif;
    // Tested before the record is moved out, so a GIF without frames stays open.
    if (record->frames.empty()) return GifFinishResult::NoFrames;
    // The move leaves the slot null and therefore free; from here on, every return destroys the
    // record, whether encoding worked or not.
    std::unique_ptr<GifRecord> owned = std::move(g_table[static_cast<size_t>(gif)]);
    if (Buffer_GetIfGeneration(owned->bufferIndex, owned->bufferGeneration) == nullptr)
        return GifFinishResult::BufferDeleted;
    std::string why;
    if (!Encode(*owned, &why)) {
        FreeOwnBuffer(*owned);
        if (detail != nullptr) *detail = why;
        return GifFinishResult::WriteFailed;
    }
    // The record holds only the buffer's index, so destroying it leaves the buffer alive for the
    // caller.
    if (bufferIndex != nullptr) *bufferIndex = owned->bufferIndex;
    return GifFinishResult::Written;
}

void GifWriter_Reset() {
    for (std::unique_ptr<GifRecord>& record : g_table)
        if (record != nullptr) FreeOwnBuffer(*record);
    // The table returns to size 0, so ids start from 0 again.
    g_table.clear();
}
