/*
 * Unpacks BC1, BC2 and BC3 compressed images into 32-bit pixels, red in the lowest byte.
 * BlockImage_Decode checks the data against BlockImage_Size, then walks the 4 x 4 blocks left to
 * right and top to bottom. For each one DecodeBlock builds a small palette from the two stored end
 * colours and picks from it by index, with alpha coming from the palette, from stored 4-bit values
 * or from a second palette, depending on the format. Nothing is kept between blocks.
 */
#include "image/block_image.h"

#include <cstring>

#include "image/image_limits.h"

namespace {

struct Rgba {
    uint32_t r = 0, g = 0, b = 0, a = 255;
};

// Channels are not masked, so each must already be 255 or less.
uint32_t Pack(const Rgba& c) {
    return c.r | c.g << 8 | c.b << 16 | c.a << 24;
}

uint16_t Read16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Read48(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 5; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// A 5:6:5 colour widened to 8 bits a channel by repeating its top bits.
Rgba Widen565(uint16_t c) {
    const uint32_t r = c >> 11, g = (c >> 5) & 63u, b = c & 31u;
    // Repeating the top bits makes the range reach both ends: 31 gives 248 | 7 = 255, where a
    // plain shift would stop at 248.
    return Rgba{r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2, 255};
}

// Rounded weighted mean of two channels: (wa * a + wb * b) / (wa + wb).
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb) {
    const uint32_t sum = wa + wb;
    // Half the sum is added so the division rounds to nearest: 255 and 0 at weights 2 and 1 give
    // 511 / 3 = 170.
    return (wa * a + wb * b + sum / 2) / sum;
}
Rgba MixColour(const Rgba& a, const Rgba& b, uint32_t wa, uint32_t wb) {
    return Rgba{Mix(a.r, b.r, wa, wb), Mix(a.g, b.g, wa, wb), Mix(a.b, b.b, wa, wb), 255};
}

// The four colours of a colour block. BC1 alone has the three-colour form (first end colour
// not above the second), whose fourth entry is transparent black; the colour blocks of BC2
// and BC3 always have four.
void Palette(const uint8_t* block, bool threeColourForm, Rgba out[4]) {
    const uint16_t c0 = Read16(block), c1 = Read16(block + 2);
    out[0] = Widen565(c0);
    out[1] = Widen565(c1);
    // The raw 16-bit values are compared, not the widened colours; equal ends take the
    // three-colour form.
    if (c0 > c1 || !threeColourForm) {
        out[2] = MixColour(out[0], out[1], 2, 1);
        out[3] = MixColour(out[0], out[1], 1, 2);
    } else {
        out[2] = MixColour(out[0], out[1], 1, 1);
        out[3] = Rgba{0, 0, 0, 0};
    }
}

// The eight alphas of a BC3 alpha block.
void AlphaPalette(const uint8_t* block, uint32_t out[8]) {
    const uint32_t a0 = block[0], a1 = block[1];
    out[0] = a0;
    out[1] = a1;
    // The order of the ends picks the form. 255 then 0 gives six steps in sevenths, the first (6 *
    // 255 + 3) / 7 = 219; otherwise there are four steps in fifths, plus fixed 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; ++i) out[1 + i] = Mix(a0, a1, 7 - i, i);
    } else {
        for (uint32_t i = 1; i <= 4; ++i) out[1 + i] = Mix(a0, a1, 5 - i, i);
        out[6] = 0;
        out[7] = 255;
    }
}

// Decodes one block into 16 pixels, row by row.
void DecodeBlock(BlockFormat format, const uint8_t* block, uint32_t pixels[16]) {
    // BC2 and BC3 put 8 bytes of alpha ahead of the colour block.
    const uint8_t* colour = format == BlockFormat::BC1 ? block : block + 8;
    Rgba palette[4];
    Palette(colour, format == BlockFormat::BC1, palette);
    const uint32_t indices = Read32(colour + 4);
    uint32_t alphas[8] = {};
    if (format == BlockFormat::BC3) AlphaPalette(block, alphas);
    // Sixteen 3-bit indices run across byte borders (pixel 5 uses bits 15 to 17), so they are read
    // as one 48-bit number.
    const uint64_t alphaBits = format == BlockFormat::BC3 ? Read48(block + 2) : 0;
    for (uint32_t i = 0; i < 16; ++i) {
        Rgba c = palette[(indices >> (2 * i)) & 3u];
        // Two pixels share a byte, the low half first; times 17 stretches 0 to 15 over 0 to 255.
        if (format == BlockFormat::BC2) c.a = ((block[i / 2] >> (4 * (i & 1))) & 15u) * 17u;
        if (format == BlockFormat::BC3) c.a = alphas[(alphaBits >> (3 * i)) & 7u];
        pixels[i] = Pack(c);
    }
}

}  // namespace

// For an unlisted format *out is left unwritten, so use it only after true.
bool BlockFormat_FromTextureFormat(int32_t format, BlockFormat* out) {
    switch (format) {
        case 1:
        case 2:
            *out = BlockFormat::BC1;
            return true;
        case 3:
        case 4:
            *out = BlockFormat::BC2;
            return true;
        case 5:
            *out = BlockFormat::BC3;
            return true;
        default:
            return false;
    }
}

size_t BlockFormat_BlockBytes(BlockFormat format) {
    return format == BlockFormat::BC1 ? 8u : 16u;
}

size_t BlockImage_Size(BlockFormat format, int64_t width, int64_t height) {
    if (!Image_SizeAllowed(width, height)) return 0;
    // Partly filled blocks are stored whole: 5 x 5 pixels take 2 x 2 blocks, 32 bytes in BC1 and
    // 64 in the others.
    return size_t((width + 3) / 4) * size_t((height + 3) / 4) * BlockFormat_BlockBytes(format);
}

std::unique_ptr<uint32_t[]> BlockImage_Decode(BlockFormat format, const uint8_t* data, size_t size,
                                              int32_t width, int32_t height) {
    const size_t needed = BlockImage_Size(format, width, height);
    // A needed size of 0 means the dimensions were refused. Bytes beyond the needed size are
    // ignored.
    if (needed == 0 || data == nullptr || size < needed) return nullptr;
    std::unique_ptr<uint32_t[]> out(new uint32_t[Image_PixelBytes(width, height) / 4]);
    const size_t blockBytes = BlockFormat_BlockBytes(format);
    const int32_t across = (width + 3) / 4, down = (height + 3) / 4;
    uint32_t block[16];
    for (int32_t by = 0; by < down; ++by) {
        for (int32_t bx = 0; bx < across; ++bx) {
            DecodeBlock(format, data + (size_t(by) * size_t(across) + size_t(bx)) * blockBytes, block);
            // Only the part of the block on the image is kept.
            const int32_t rows = height - by * 4 < 4 ? height - by * 4 : 4;
            // At width 5 the second block across gives one column; copying all four would run into
            // the next row, or past the buffer on the last.
            const int32_t cols = width - bx * 4 < 4 ? width - bx * 4 : 4;
            for (int32_t y = 0; y < rows; ++y)
                std::memcpy(out.get() + size_t(by * 4 + y) * size_t(width) + size_t(bx) * 4, block + y * 4,
                            size_t(cols) * 4);
        }
    }
    return out;
}
