// The GIF module's writing: giflib encodes the screen and every frame, each with the
// extension blocks that make it loop forever and give its delay.
#include <gif_lib.h>

#include "image/gif_module_parts.h"

namespace {

// The application extension that makes a GIF loop forever: its identifier and the
// sub-block (1, then a loop count of 0 as 16 bits).
constexpr char kLoopIdentifier[] = "NETSCAPE2.0";
constexpr int kLoopIdentifierLength = 11;
constexpr GifByteType kLoopForever[3] = {1, 0, 0};
constexpr int kColourResolution = 8;

// giflib's output callback, handing the bytes to the caller's output.
struct Output {
    GifModuleOutput write;
    void* target;
};

int WriteOut(GifFileType* file, const GifByteType* bytes, int count) {
    const auto* output = static_cast<const Output*>(file->UserData);
    return output->write(output->target, bytes, count);
}

// A giflib colour map of the palette (null when out of memory); the caller frees it.
ColorMapObject* MakeColourMap(const GifRgb* palette) {
    GifColorType colours[GIF_PALETTE_SIZE];
    for (int32_t i = 0; i < GIF_PALETTE_SIZE; ++i)
        colours[i] = GifColorType{palette[i].red, palette[i].green, palette[i].blue};
    return GifMakeMapObject(GIF_PALETTE_SIZE, colours);
}

// The two extension blocks every frame carries: loop forever, then its delay.
bool PutFrameExtensions(GifFileType* file, const GifModuleFrame& frame) {
    if (EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(file, kLoopIdentifierLength, kLoopIdentifier) != GIF_OK ||
        EGifPutExtensionBlock(file, sizeof kLoopForever, kLoopForever) != GIF_OK ||
        EGifPutExtensionTrailer(file) != GIF_OK)
        return false;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = frame.delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType bytes[4];
    const size_t length = EGifGCBToExtension(&control, bytes);
    return EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), bytes) == GIF_OK;
}

bool PutFrame(GifFileType* file, const GifModuleImage& gif, const GifModuleFrame& frame) {
    if (!PutFrameExtensions(file, frame)) return false;
    ColorMapObject* map = MakeColourMap(frame.palette);
    if (map == nullptr) return false;
    // giflib keeps its own copy of the map.
    const bool described = EGifPutImageDesc(file, 0, 0, gif.width, gif.height, false, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!described) return false;
    for (int32_t row = 0; row < gif.height; ++row) {
        if (EGifPutLine(file, frame.indexes + int64_t{row} * gif.width, gif.width) != GIF_OK) return false;
    }
    return true;
}

// Writes screen and frames through an open encoder; false at the first failure.
bool PutAll(GifFileType* file, const GifModuleImage& gif) {
    // Frames carry extension blocks, which need the newer version of the format.
    EGifSetGifVersion(file, true);
    ColorMapObject* map = MakeColourMap(gif.screenPalette);
    if (map == nullptr) return false;
    const bool screen =
        EGifPutScreenDesc(file, gif.width, gif.height, kColourResolution, gif.background, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!screen) return false;
    for (size_t i = 0; i < gif.frameCount; ++i)
        if (!PutFrame(file, gif, gif.frames[i])) return false;
    return true;
}

}  // namespace

bool GifModule_Write(const GifModuleImage* image, GifModuleOutput output, void* target, bool* started,
                     const char** reason) {
    Output out{output, target};
    int error = 0;
    GifFileType* file = EGifOpen(&out, WriteOut, &error);
    *started = file != nullptr;
    if (file == nullptr) {
        *reason = GifErrorString(error);
        return false;
    }
    const bool written = PutAll(file, *image);
    const int putError = file->Error;
    // Closing writes the trailer and frees everything giflib holds, also after a failure.
    int closeError = 0;
    const bool closed = EGifCloseFile(file, &closeError) == GIF_OK;
    if (written && closed) return true;
    *reason = GifErrorString(!written ? putError : closeError);
    return false;
}
