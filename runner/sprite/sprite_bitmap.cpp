/*
 * Writes sprite frames out as PNG files, one frame alone or all of them joined left to right. Both
 * paths take copies of the frames from GetFrameBitmap and report failure as false, also when the
 * PNG writer returns anything but 1.
 */
#include "sprite/sprite_bitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "code/console.h"
#include "sprite/sprite.h"
#include "support/png_write.h"

namespace {

const uint8_t* Bytes(const CBitmap32& bitmap) {
    return reinterpret_cast<const uint8_t*>(bitmap.GetPixels());
}

}  // namespace

bool Sprite_SaveFrame(const CSprite& sprite, int32_t frame, const char* name) {
    const std::unique_ptr<CBitmap32> bitmap = sprite.GetFrameBitmap(frame);
    if (bitmap == nullptr) {
        DebugConsole_Printf("sprite_save() failed - no bitmap data available\n");
        return false;
    }
    // The bitmap is the sprite's size unless a frame was left at another size; write what it holds.
    return write_png_file(name, Bytes(*bitmap), bitmap->GetWidth(), bitmap->GetHeight()) == 1;
}

bool Sprite_SaveStrip(const CSprite& sprite, const char* name) {
    if (sprite.frameCount <= 0) return false;
    const int64_t stripWidth = int64_t{sprite.width} * sprite.frameCount;
    // Computed in 64 bits, because a skeleton's frame count of 2147483647 at width 64 gives
    // 137438953408, which would not fit the int32_t cast below.
    if (stripWidth * sprite.height * 4 >= kPngMaxPixelBytes || stripWidth > INT32_MAX) return false;
    CBitmap32 strip(static_cast<int32_t>(stripWidth), sprite.height, 0);
    for (int32_t f = 0; f < sprite.frameCount; ++f) {
        const std::unique_ptr<CBitmap32> frame = sprite.GetFrameBitmap(f);
        // One frame without a bitmap abandons the whole strip before the file is written.
        if (frame == nullptr) {
            DebugConsole_Printf("sprite_save_strip() failed - Missing bitmap data\n");
            return false;
        }
        // Each row copies the frame's width, within the strip's frame cell.
        const int32_t w = std::min(frame->GetWidth(), sprite.width);
        // Cells stay sprite.width apart whatever a frame's own size, so larger frames are cropped.
        // With width 32 and 4 frames, row 3 of frame 2 starts at pixel 3 * 128 + 2 * 32 = 448.
        for (int32_t y = 0; y < std::min(frame->GetHeight(), sprite.height); ++y)
            std::memcpy(strip.GetPixels() + size_t(y) * size_t(stripWidth) + size_t(f) * size_t(sprite.width),
                        frame->GetPixels() + size_t(y) * size_t(frame->GetWidth()), size_t(w) * 4);
    }
    return write_png_file(name, Bytes(strip), strip.GetWidth(), strip.GetHeight()) == 1;
}
