// The pixels a device texture is made from: a pending page decoded by its container, a
// mip chain built on the CPU, a CPU copy filled with its filtering edge, and the placement
// of a clipped read-back. All CPU work, no device calls, so it can run anywhere and be
// checked without a GPU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Decoded page pixels: either borrowed from the page bytes ("RAW ") or owned here.
struct PagePixels {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 6;  // 6: 8-bit RGBA; 11: 4 bits per channel (RAW 16-bit pages)
    std::unique_ptr<uint32_t[]> owned;
};

// Decodes page bytes of any container; with scaled set, PNG pages are halved by the texture
// global scale. False (and no pixels) for an unknown container or damaged data, including a
// "RAW " page whose data hold fewer rows than its header promises.
bool TexturePage_DecodePixels(const uint8_t* page, size_t size, bool scaled, PagePixels* out);

// Levels of a full mip chain for a width x height texture: 1 + halvings of the larger side
// to 1, limited to mipLimit + 1 when mipLimit is at least 1.
int32_t Mip_LevelCount(int32_t width, int32_t height, int32_t mipLimit);

// The next level below width x height 32-bit pixels: each side halved (at least 1), each
// pixel the truncated per-channel average of the 2 x 2 block above it (1 x 2 or 2 x 1 when
// a side is already 1, and the odd last row or column ignored).
std::vector<uint32_t> Mip_NextLevel(const uint32_t* pixels, int32_t width, int32_t height, int32_t* nextWidth,
                                    int32_t* nextHeight);

// Copies w x h pixels of bpp bytes into a texW x texH CPU copy, then extends the edge for
// filtering: the last source pixel of each row into column w, the last source row into row
// h, and the last source pixel into (w, h), where those lie inside the texture.
void Pixels_CopyWithEdge(uint8_t* dest, int32_t texW, int32_t texH, const uint8_t* src, int32_t w, int32_t h,
                         int32_t bpp);

// Where a read-back of (x, y, w, h) from a texW x texH texture comes from and lands: the
// source box clipped to the texture and its offset in the w x h result block.
struct ReadBox {
    int32_t srcX = 0, srcY = 0, width = 0, height = 0;
    int32_t destX = 0, destY = 0;
};
// False when nothing of the rectangle lies on the texture, or the requested block has a
// side past the device limit (it could not be allocated, let alone read).
bool ReadRect_Clip(int32_t texW, int32_t texH, int32_t x, int32_t y, int32_t w, int32_t h, ReadBox* box);
// The w x h result block of a read-back: the clipped rows, read from src with a pitch of
// srcPitch bytes, at their place; rows and columns off the texture are zero. The staging
// copy behind src needs only the clipped box.
std::vector<uint8_t> ReadRect_Gather(const uint8_t* src, size_t srcPitch, const ReadBox& box, int32_t w, int32_t h,
                                     int32_t bpp);
