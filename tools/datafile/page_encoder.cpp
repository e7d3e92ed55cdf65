/*
 * Turns 32-bit or 16-bit pixels into texture page containers. The fioq encoder walks the pixels
 * once, keeping the previous pixel, a run count and a 64-entry colour table, and covers each pixel
 * by a run, a table index or a change from the previous one. The packed form compresses a whole
 * fioq image, header included, with bzip2. Header numbers are written low byte first.
 */
#include "datafile/page_encoder.h"

#include <bzlib.h>

#include <cstring>

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// A page's first twelve bytes: magic, then 8 bytes the caller fills. Room for the body is
// reserved at once (which also keeps GCC 12's false overflow warning on push_back away).
void StartPage(std::vector<uint8_t>& out, const char* magic, size_t body) {
    out.reserve(16 + body);
    out.insert(out.end(), magic, magic + 4);
}

uint8_t Channel(uint32_t px, int i) { return static_cast<uint8_t>(px >> (8 * i)); }

// Difference of one channel, wrapped to -128..127.
int Delta(uint32_t now, uint32_t before, int i) {
    // Going from 250 to 5 gives 11, not -245, so a step across the byte boundary stays small.
    return static_cast<int8_t>(static_cast<uint8_t>(Channel(now, i) - Channel(before, i)));
}

unsigned Hash(uint32_t px) { return (Channel(px, 0) ^ Channel(px, 1) ^ Channel(px, 2) ^ Channel(px, 3)) & 63u; }

bool In(int v, int low, int high) { return v >= low && v <= high; }

// Runs of 1 to 32 take one byte; 33 to 8224 take two, with run - 33 in 13 bits, so 100 becomes
// 0x60 0x43. Longer runs are split: 8225 is written as 8224 and then 1. A run of 0 writes nothing.
void PutRun(std::vector<uint8_t>& out, size_t run) {
    while (run > 0) {
        if (run <= 32) {
            out.push_back(static_cast<uint8_t>(0x40 | (run - 1)));
            return;
        }
        const size_t take = run > 8224 ? 8224 : run;
        const size_t n = take - 33;
        out.push_back(static_cast<uint8_t>(0x60 | (n >> 8)));
        out.push_back(static_cast<uint8_t>(n & 0xFF));
        run -= take;
    }
}

// The shortest change operation from prev to px.
void PutChange(std::vector<uint8_t>& out, uint32_t px, uint32_t prev) {
    const int dr = Delta(px, prev, 0), dg = Delta(px, prev, 1), db = Delta(px, prev, 2), da = Delta(px, prev, 3);
    if (da == 0 && In(dr, -2, 1) && In(dg, -2, 1) && In(db, -2, 1)) {
        // Two bits per channel: red, green and blue steps of 1, 0 and -1 give 0x93.
        out.push_back(static_cast<uint8_t>(0x80 | (dr & 3) << 4 | (dg & 3) << 2 | (db & 3)));
    } else if (da == 0 && In(dr, -16, 15) && In(dg, -8, 7) && In(db, -8, 7)) {
        out.push_back(static_cast<uint8_t>(0xC0 | (dr & 31)));
        out.push_back(static_cast<uint8_t>((dg & 15) << 4 | (db & 15)));
    } else if (In(dr, -16, 15) && In(dg, -16, 15) && In(db, -16, 15) && In(da, -16, 15)) {
        const unsigned bits = unsigned(dr & 31) << 15 | unsigned(dg & 31) << 10 | unsigned(db & 31) << 5 | unsigned(da & 31);
        out.push_back(static_cast<uint8_t>(0xE0 | bits >> 16));
        out.push_back(static_cast<uint8_t>(bits >> 8));
        out.push_back(static_cast<uint8_t>(bits));
    } else {
        // Changed channels are written whole, flagged from 8 for red down to 1 for alpha. Alpha
        // alone going from 255 to 128 gives 0xF1 0x80.
        uint8_t flags = 0;
        for (int i = 0; i < 4; ++i) flags |= Channel(px, i) != Channel(prev, i) ? uint8_t(8 >> i) : uint8_t(0);
        out.push_back(static_cast<uint8_t>(0xF0 | flags));
        for (int i = 0; i < 4; ++i) {
            if (flags & (8 >> i)) out.push_back(Channel(px, i));
        }
    }
}

}  // namespace

std::vector<uint8_t> PageEncoder_Qoif(const uint32_t* pixels, uint16_t width, uint16_t height) {
    std::vector<uint8_t> out;
    StartPage(out, "fioq", size_t(width) * height);
    PutU16(out, width);
    PutU16(out, height);
    PutU32(out, 0);
    // Slots start at 0, so a first pixel of 0 is already found in slot 0. A slot is replaced only
    // when a change operation is written, not by a run.
    uint32_t index[64] = {};
    uint32_t prev = 0xFF000000u;
    const size_t count = size_t(width) * height;
    size_t run = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t px = pixels[i];
        if (px == prev) {
            ++run;
            continue;
        }
        PutRun(out, run);
        run = 0;
        if (index[Hash(px)] == px) {
            out.push_back(static_cast<uint8_t>(Hash(px)));
        } else {
            PutChange(out, px, prev);
            index[Hash(px)] = px;
        }
        prev = px;
    }
    // The loop writes a run only when a different pixel follows it, so a run that reaches the last
    // pixel is written here.
    PutRun(out, run);
    return out;
}

std::vector<uint8_t> PageEncoder_PackedQoif(const uint32_t* pixels, uint16_t width, uint16_t height) {
    std::vector<uint8_t> inner = PageEncoder_Qoif(pixels, width, height);
    std::vector<uint8_t> out;
    StartPage(out, "2zoq", 0);
    PutU16(out, width);
    PutU16(out, height);
    PutU32(out, static_cast<uint32_t>(inner.size()));
    // The bzip2 library asks for room for the input plus 1% and 600 bytes. packed goes in as the
    // room available and comes back as the size used, which the final resize relies on.
    unsigned packed = static_cast<unsigned>(inner.size() + inner.size() / 100 + 600);
    out.resize(12 + packed);
    const int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data() + 12), &packed,
                                            reinterpret_cast<char*>(inner.data()), static_cast<unsigned>(inner.size()),
                                            9, 0, 0);
    if (rc != BZ_OK) return {};
    out.resize(12 + packed);
    return out;
}

namespace {

// A "RAW " page: header with the format flag, then the rows as given.
std::vector<uint8_t> RawPage(const void* pixels, uint32_t width, uint32_t height, uint32_t flag, size_t bpp) {
    std::vector<uint8_t> out;
    StartPage(out, "RAW ", 0);
    PutU32(out, width);
    PutU32(out, height);
    PutU32(out, flag);
    const size_t bytes = size_t(width) * height * bpp;
    out.resize(16 + bytes);
    // Pixels keep the host's byte order, unlike the header fields. The size test keeps an empty
    // page's pointer, which may be null, away from memcpy.
    if (bytes > 0) std::memcpy(out.data() + 16, pixels, bytes);
    return out;
}

}  // namespace

std::vector<uint8_t> PageEncoder_Raw32(const uint32_t* pixels, uint32_t width, uint32_t height) {
    return RawPage(pixels, width, height, 0, 4);
}

std::vector<uint8_t> PageEncoder_Raw16(const uint16_t* pixels, uint32_t width, uint32_t height) {
    return RawPage(pixels, width, height, 1, 2);
}
