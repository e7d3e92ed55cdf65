// Fuzz target for the block-compressed texel decoder. Input: one byte choosing the texture
// format (1-5), the width and height as 16-bit little-endian numbers (any value, so sizes
// past the limit and zero are reached), then the block data. A decode must come out exactly
// when the data hold the whole blocks of the size, with alphas of the format's kind. The
// replay test in tests/image runs BlockImageFuzz_Run over fuzz/corpus/block_image.
#include <vector>

#include "image/block_image.h"
#include "image_fuzz_common.h"

namespace block_image_fuzz {

unsigned BlockImageFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 5 || size > kImageFuzzMaxInput) return 0;
    const int32_t format = 1 + data[0] % 5;
    const int32_t w = data[1] | data[2] << 8, h = data[3] | data[4] << 8;
    BlockFormat block = BlockFormat::BC1;
    ImageFuzz_Require(BlockFormat_FromTextureFormat(format, &block));
    const uint8_t* blocks = data + 5;
    const size_t length = size - 5;
    auto pixels = BlockImage_Decode(block, blocks, length, w, h);
    const size_t needed = BlockImage_Size(block, w, h);
    ImageFuzz_Require((pixels != nullptr) == (needed != 0 && length >= needed));
    const unsigned path = ImageFuzz_Check(pixels.get(), pixels ? w : -9, pixels ? h : -9);
    if (pixels == nullptr) return path;
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        const uint32_t alpha = pixels[i] >> 24;
        if (block == BlockFormat::BC1) ImageFuzz_Require(alpha == 0 || alpha == 255);
        if (block == BlockFormat::BC2) ImageFuzz_Require(alpha % 17 == 0);
        // Transparent BC1 texels are black.
        if (block == BlockFormat::BC1 && alpha == 0) ImageFuzz_Require(pixels[i] == 0);
    }
    return path;
}

#ifndef IMAGE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BlockImageFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace block_image_fuzz
