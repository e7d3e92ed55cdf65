#include "image/image_qoif.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "image/bzip2_module.h"
#include "image/image_limits.h"

namespace {

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A field of `bits` bits read as two's complement.
int SignExtend(unsigned value, int bits) {
    const unsigned sign = 1u << (bits - 1);
    return static_cast<int>((value ^ sign)) - static_cast<int>(sign);
}

// The pixel the stream is building, one byte per channel.
struct Rgba {
    uint8_t r, g, b, a;
    uint32_t Word() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
    unsigned Hash() const { return (r ^ g ^ b ^ a) & 63u; }
    void Add(int dr, int dg, int db, int da) {
        r = static_cast<uint8_t>(r + dr);
        g = static_cast<uint8_t>(g + dg);
        b = static_cast<uint8_t>(b + db);
        a = static_cast<uint8_t>(a + da);
    }
};

// A read cursor over the operation bytes that answers false instead of reading past them.
struct OpReader {
    const uint8_t* p;
    const uint8_t* end;
    bool Next(uint8_t* byte) {
        if (p == end) return false;
        *byte = *p++;
        return true;
    }
};

// Applies one difference or literal operation whose first byte is op; false on early end.
bool ApplyChange(uint8_t op, OpReader& in, Rgba& px) {
    uint8_t b1 = 0, b2 = 0;
    if ((op & 0xC0) == 0x80) {
        px.Add(SignExtend((op >> 4) & 3, 2), SignExtend((op >> 2) & 3, 2), SignExtend(op & 3, 2), 0);
    } else if ((op & 0xE0) == 0xC0) {
        if (!in.Next(&b1)) return false;
        px.Add(SignExtend(op & 0x1F, 5), SignExtend(b1 >> 4, 4), SignExtend(b1 & 15, 4), 0);
    } else if ((op & 0xF0) == 0xE0) {
        if (!in.Next(&b1) || !in.Next(&b2)) return false;
        const unsigned bits = unsigned(op & 15) << 16 | unsigned(b1) << 8 | b2;
        px.Add(SignExtend((bits >> 15) & 31, 5), SignExtend((bits >> 10) & 31, 5),
               SignExtend((bits >> 5) & 31, 5), SignExtend(bits & 31, 5));
    } else {
        uint8_t* channels[4] = {&px.r, &px.g, &px.b, &px.a};
        for (int i = 0; i < 4; ++i) {
            if ((op & (8 >> i)) && !in.Next(channels[i])) return false;
        }
    }
    return true;
}

// Unpacks the bzip2 stream of a "2zoq" image into a block of its stated size.
bool Unpack(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    const uint32_t unpacked = ReadU32(data + 8);
    // bzip2 cannot expand a stream beyond about 46,000 : 1; a larger claim is a lie that
    // would only make us allocate.
    const uint64_t limit = uint64_t(size) * 46000u + 64u;
    if (unpacked < kQoifHeaderSize || unpacked > limit) return false;
    const size_t packed = size - kQoifHeaderSize;
    if (packed > std::numeric_limits<unsigned>::max()) return false;
    const RunnerBzip2ModuleTable* bzip2 = Bzip2Module_Table();
    if (bzip2 == nullptr) return false;
    out->resize(unpacked);
    unsigned length = unpacked;
    if (!bzip2->unpack(out->data(), &length, data + kQoifHeaderSize, static_cast<unsigned>(packed)))
        return false;
    out->resize(length);
    return true;
}

}  // namespace

bool Qoif_ReadHeader(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
    if (data == nullptr || size < kQoifHeaderSize) return false;
    *width = ReadU16(data + 4);
    *height = ReadU16(data + 6);
    return true;
}

bool Qoif_DecodeOps(const uint8_t* ops, size_t size, uint32_t* out, size_t count) {
    Rgba px{0, 0, 0, 255};
    Rgba index[64] = {};
    OpReader in{ops, ops + size};
    size_t written = 0;
    while (written < count) {
        uint8_t op = 0;
        if (!in.Next(&op)) return false;
        size_t repeat = 1;
        if (op < 0x40) {
            px = index[op];
        } else if (op < 0x60) {
            repeat = (op & 0x1F) + 1u;
        } else if (op < 0x80) {
            uint8_t m = 0;
            if (!in.Next(&m)) return false;
            repeat = (size_t(op & 0x1F) << 8 | m) + 33u;
        } else {
            if (!ApplyChange(op, in, px)) return false;
            index[px.Hash()] = px;
        }
        if (repeat > count - written) return false;
        std::fill_n(out + written, repeat, px.Word());
        written += repeat;
    }
    return true;
}

std::unique_ptr<uint32_t[]> Image_DecodeQoif(const uint8_t* data, size_t size, int32_t* width,
                                             int32_t* height) {
    if (data == nullptr || size < kQoifHeaderSize) return nullptr;
    const uint32_t magic = ReadU32(data);
    if (magic != kQoifMagic && magic != kQoifPackedMagic) return nullptr;
    std::vector<uint8_t> unpacked;
    const uint8_t* image = data;
    size_t imageSize = size;
    if (magic == kQoifPackedMagic) {
        if (!Unpack(data, size, &unpacked) || unpacked.size() < kQoifHeaderSize) return nullptr;
        // The outer header is what the texture was sized from: an inner one that disagrees
        // would hand the device a block of the wrong size.
        if (std::memcmp(unpacked.data() + 4, data + 4, 4) != 0) return nullptr;
        image = unpacked.data();
        imageSize = unpacked.size();
    }
    int32_t w = 0, h = 0;
    if (ReadU32(image) != kQoifMagic || !Qoif_ReadHeader(image, imageSize, &w, &h)) return nullptr;
    if (!Image_SizeAllowed(w, h)) return nullptr;
    const size_t count = size_t(w) * size_t(h);
    // The longest run is 8224 pixels per two bytes: fewer bytes cannot fill the image.
    if ((imageSize - kQoifHeaderSize) * 4112u + 8224u < count) return nullptr;
    std::unique_ptr<uint32_t[]> pixels(new uint32_t[count]);
    if (!Qoif_DecodeOps(image + kQoifHeaderSize, imageSize - kQoifHeaderSize, pixels.get(), count)) return nullptr;
    *width = w;
    *height = h;
    return pixels;
}
