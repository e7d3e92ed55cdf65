// Block-compressed texel data: the image is cut into 4 x 4 pixel blocks, stored row of blocks
// by row of blocks from the top, each block 8 bytes (BC1: two 5:6:5 end colours and 2-bit
// indices) or 16 bytes (BC2: 4-bit alpha per pixel before a BC1 colour block; BC3: two end
// alphas with 3-bit indices before a BC1 colour block). Blocks on the right and bottom edges
// are whole; the pixels past the image are ignored.
//
// The device has no sampler for these formats, so textures in them are decoded here into
// 8-bit RGBA before they reach it. Pure CPU work, safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

enum class BlockFormat : uint8_t { BC1, BC2, BC3 };

// The block format of a texture format code (1 and 2: BC1; 3 and 4: BC2; 5: BC3); false for
// every other code.
bool BlockFormat_FromTextureFormat(int32_t format, BlockFormat* out);

// Bytes of one 4 x 4 block (8 or 16).
size_t BlockFormat_BlockBytes(BlockFormat format);

// Bytes of a width x height image: whole blocks over each side. 0 when a side is below 1
// or past the image side limit.
size_t BlockImage_Size(BlockFormat format, int64_t width, int64_t height);

// Decodes a width x height image into 32-bit pixels (red in the low byte, alpha in the top
// one, rows from the top). Null when a side is outside the limit or the data hold fewer
// bytes than BlockImage_Size asks; bytes after that are not read.
std::unique_ptr<uint32_t[]> BlockImage_Decode(BlockFormat format, const uint8_t* data, size_t size,
                                              int32_t width, int32_t height);
