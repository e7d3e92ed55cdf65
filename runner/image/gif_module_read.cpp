// The GIF module's reading: giflib walks the file, the first frame is painted over the
// logical screen.
#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "image/gif_module_parts.h"
#include "image/image_limits.h"

namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// Delivers nothing when the request would pass the end of the data.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    if (count < 0 || static_cast<size_t>(count) > r->size - r->position) return 0;
    std::memcpy(out, r->data + r->position, static_cast<size_t>(count));
    r->position += static_cast<size_t>(count);
    return count;
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// What the first frame contributes.
struct FirstFrame {
    int transparent = -1;
    GifImageDesc desc{};
    std::vector<GifByteType> raster;
};

// Reads one extension, noting a graphics-control block's transparent index.
bool ReadExtension(GifFileType* gif, FirstFrame* frame, bool beforeFirst) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    while (block != nullptr) {
        if (beforeFirst && code == GRAPHICS_EXT_FUNC_CODE && block[0] == 4) {
            frame->transparent = (block[1] & 1) ? block[4] : -1;
        }
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
    return true;
}

// The first frame's raster in row order (interlaced frames are put back in order). A frame
// wider or taller than the screen it is painted into is refused before its raster is made:
// the screen's size is what a loader checks against its caps, and a few bytes of frame
// header could otherwise claim a raster of a quarter gigabyte under a 1 x 1 screen.
bool ReadRaster(GifFileType* gif, FirstFrame* frame) {
    frame->desc = gif->Image;
    const int w = frame->desc.Width, h = frame->desc.Height;
    if (!Image_SizeAllowed(w, h) || w > gif->SWidth || h > gif->SHeight) return false;
    frame->raster.resize(size_t(w) * size_t(h));
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const int passes = frame->desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = passes == 1 ? 0 : kStart[pass], step = passes == 1 ? 1 : kStep[pass];
        for (int y = start; y < h; y += step) {
            if (DGifGetLine(gif, frame->raster.data() + size_t(y) * size_t(w), w) != GIF_OK) return false;
        }
    }
    return true;
}

// Skips a later frame's compressed data without decoding it.
bool SkipImage(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return false;
    while (block != nullptr) {
        if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
    }
    return true;
}

// Walks the whole file, decoding the first frame and checking the rest.
bool ReadFile(GifFileType* gif, FirstFrame* frame) {
    bool haveFrame = false;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
        if (type == EXTENSION_RECORD_TYPE && !ReadExtension(gif, frame, !haveFrame)) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) != GIF_OK) return false;
            if (!(haveFrame ? SkipImage(gif) : ReadRaster(gif, frame))) return false;
            haveFrame = true;
        }
    } while (type != TERMINATE_RECORD_TYPE);
    return haveFrame;
}

// Paints the frame into the screen block; false when an index passes the colour table.
bool Paint(const FirstFrame& frame, const ColorMapObject* map, int32_t screenW, int32_t screenH, uint32_t* out) {
    const GifImageDesc& d = frame.desc;
    for (int y = 0; y < d.Height; ++y) {
        const int sy = d.Top + y;
        for (int x = 0; x < d.Width; ++x) {
            const int index = frame.raster[size_t(y) * size_t(d.Width) + size_t(x)];
            if (index >= map->ColorCount) return false;
            const int sx = d.Left + x;
            if (sx >= screenW || sy >= screenH) continue;
            const GifColorType c = map->Colors[index];
            const uint32_t alpha = index == frame.transparent ? 0u : 255u;
            out[size_t(sy) * size_t(screenW) + size_t(sx)] = uint32_t(c.Red) | uint32_t(c.Green) << 8 |
                                                             uint32_t(c.Blue) << 16 | alpha << 24;
        }
    }
    return true;
}

}  // namespace

GifModuleRead GifModule_Read(const uint8_t* data, size_t size, uint32_t** pixels, int32_t* width,
                             int32_t* height) {
    MemoryReader reader{data, size, 0};
    int error = 0;
    GifFile gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (gif == nullptr) return GifModuleRead::NotOpened;
    const int32_t w = gif->SWidth, h = gif->SHeight;
    FirstFrame frame;
    // Every GIF comes from outside the data file (a file a script loads, an image inside a
    // vector sprite), so the screen takes the outside-image pixel cap before any frame is read.
    if (!Image_OutsideSizeAllowed(w, h) || !ReadFile(gif.get(), &frame)) return GifModuleRead::Refused;
    std::unique_ptr<uint32_t[]> screen(new uint32_t[size_t(w) * size_t(h)]());
    const ColorMapObject* map = gif->SColorMap != nullptr ? gif->SColorMap
                                : gif->ImageCount > 0      ? gif->SavedImages[0].ImageDesc.ColorMap
                                                           : nullptr;
    if (map != nullptr && !Paint(frame, map, w, h, screen.get())) return GifModuleRead::Refused;
    *pixels = screen.release();
    *width = w;
    *height = h;
    return GifModuleRead::Decoded;
}
