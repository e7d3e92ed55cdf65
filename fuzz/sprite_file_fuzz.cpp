// Fuzz target for sprites loaded from image bytes (sprite_add's files and downloads): the
// first byte is the frame count (signed), the second the switches (bit 0 remove background,
// bit 1 smooth, bit 2 keep alpha), the rest the image, routed by its first bytes to its
// decoder and split into frames. A load either fails or leaves one bitmap, texture and own
// page entry per frame, each frame as wide as the sprite. The replay test in tests/sprite
// runs SpriteFileFuzz_Run over fuzz/corpus/sprite_file.
#include <cstdlib>

#include "code/console.h"
#include "image_fuzz_common.h"
#include "sprite/sprite.h"
#include "sprite/sprite_file.h"
#include "sprite/texture_table.h"

namespace sprite_file_fuzz {

enum SpriteFileFuzzPath : unsigned {
    kSpriteFileFuzzPng = 1,
    kSpriteFileFuzzJpeg = 2,
    kSpriteFileFuzzGif = 4,
    kSpriteFileFuzzUnknown = 8,   // no decoder for the first bytes
    kSpriteFileFuzzLoaded = 16,   // frames came out
    kSpriteFileFuzzRefused = 32,  // the decoder refused the bytes
    kSpriteFileFuzzManyFrames = 64,
    kSpriteFileFuzzKeyed = 128,  // background removal ran
};

unsigned SpriteFileFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 2 || size > kImageFuzzMaxInput) return 0;
    SpriteLoadOptions options;
    options.frames = static_cast<int8_t>(data[0]);
    options.removeBackground = (data[1] & 1) != 0;
    options.smooth = (data[1] & 2) != 0;
    options.keepAlpha = (data[1] & 4) != 0;
    const uint8_t* image = data + 2;
    const size_t length = size - 2;
    unsigned reached = 0;
    CSprite sprite;
    bool loaded = false;
    Console_BeginCapture();
    switch (SpriteImage_Kind(image, length)) {
        case SpriteImageKind::Png:
            reached |= kSpriteFileFuzzPng;
            loaded = sprite.LoadFromPNG(image, length, options);
            break;
        case SpriteImageKind::Jpeg:
            reached |= kSpriteFileFuzzJpeg;
            loaded = sprite.LoadFromJPEG(image, length, options);
            break;
        case SpriteImageKind::Gif:
            reached |= kSpriteFileFuzzGif;
            loaded = sprite.LoadFromGIF(image, length, options);
            break;
        case SpriteImageKind::Unknown: reached |= kSpriteFileFuzzUnknown; break;
    }
    Console_EndCapture();
    if (loaded) {
        reached |= kSpriteFileFuzzLoaded;
        if (sprite.frameCount > 1) reached |= kSpriteFileFuzzManyFrames;
        if (options.removeBackground && !options.keepAlpha) reached |= kSpriteFileFuzzKeyed;
        ImageFuzz_Require(sprite.frameCount >= 1 && sprite.width >= 1);
        ImageFuzz_Require(sprite.frameBitmaps.size() == static_cast<size_t>(sprite.frameCount));
        ImageFuzz_Require(sprite.textures.size() == sprite.frameBitmaps.size());
        ImageFuzz_Require(sprite.pageEntries.size() == sprite.frameBitmaps.size());
        for (const CBitmap32& frame : sprite.frameBitmaps) {
            ImageFuzz_Require(frame.GetWidth() == sprite.width && frame.GetHeight() == sprite.height);
            // Every pixel is read, so a block shorter than its size shows under the sanitizer.
            volatile uint32_t sink = 0;
            for (size_t i = 0; i < frame.GetSize() / 4; ++i) sink = sink + frame.GetPixels()[i];
        }
    } else if ((reached & kSpriteFileFuzzUnknown) == 0) {
        reached |= kSpriteFileFuzzRefused;
    }
    sprite.Clear();
    Texture_FreeAll();
    return reached;
}

#ifndef SPRITE_FILE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SpriteFileFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace sprite_file_fuzz
