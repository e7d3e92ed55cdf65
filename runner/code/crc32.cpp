#include "code/crc32.h"

#include <array>
#include <bit>
#include <cstring>

static constexpr uint32_t kPolynomial = 0xEDB88320u;

// Long inputs run as three interleaved lanes of this many bytes each, so three
// independent table chains overlap in the processor instead of waiting on one another.
static constexpr size_t kLaneBytes = 128;

using Table = std::array<uint32_t, 256>;

// Table 0 is the byte-at-a-time table of IEEE 802.3 and zlib: entry i is i shifted right
// eight times, XORed with the polynomial after each shift that drops a 1. Table j
// advances a byte through j further zero bytes, so eight lookups consume eight bytes
// and give what eight single steps would (slicing by eight).
static constexpr std::array<Table, 8> MakeSliceTables() {
    std::array<Table, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ kPolynomial : r >> 1;
        t[0][i] = r;
    }
    for (int j = 1; j < 8; ++j) {
        for (uint32_t i = 0; i < 256; ++i) t[j][i] = (t[j - 1][i] >> 8) ^ t[0][t[j - 1][i] & 0xFF];
    }
    return t;
}

static constexpr std::array<Table, 8> kSlice = MakeSliceTables();
static_assert(kSlice[0][1] == 0x77073096u && kSlice[0][255] == 0x2D02EF8Du);

// The register after count zero bytes.
static constexpr uint32_t ZeroBytes(uint32_t crc, size_t count) {
    while (count-- > 0) crc = (crc >> 8) ^ kSlice[0][crc & 0xFF];
    return crc;
}

// The register update is linear, so the register after the bytes of a lane equals the
// lane run from 0 XOR the start register carried over the lane's length in zero bytes.
// These four tables carry a register over kLaneBytes zero bytes, a byte at a time.
static constexpr std::array<Table, 4> MakeLaneShiftTables() {
    uint32_t basis[32] = {};
    for (int bit = 0; bit < 32; ++bit) basis[bit] = ZeroBytes(1u << bit, kLaneBytes);
    std::array<Table, 4> t{};
    for (int j = 0; j < 4; ++j) {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t r = 0;
            for (int bit = 0; bit < 8; ++bit) {
                if (b & (1u << bit)) r ^= basis[8 * j + bit];
            }
            t[j][b] = r;
        }
    }
    return t;
}

static constexpr std::array<Table, 4> kLaneShift = MakeLaneShiftTables();

static uint32_t ShiftOverLane(uint32_t crc) {
    return kLaneShift[0][crc & 0xFF] ^ kLaneShift[1][(crc >> 8) & 0xFF] ^ kLaneShift[2][(crc >> 16) & 0xFF] ^
           kLaneShift[3][crc >> 24];
}

// Little-endian 32-bit load from any address.
static inline uint32_t Load32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

// Eight bytes in one step.
static inline uint32_t Step8(uint32_t crc, const unsigned char* p) {
    const uint32_t lo = Load32(p) ^ crc;
    const uint32_t hi = Load32(p + 4);
    return kSlice[7][lo & 0xFF] ^ kSlice[6][(lo >> 8) & 0xFF] ^ kSlice[5][(lo >> 16) & 0xFF] ^
           kSlice[4][lo >> 24] ^ kSlice[3][hi & 0xFF] ^ kSlice[2][(hi >> 8) & 0xFF] ^
           kSlice[1][(hi >> 16) & 0xFF] ^ kSlice[0][hi >> 24];
}

static uint32_t Crc32Run(uint32_t crc, const unsigned char* p, size_t n) {
    while (n >= 3 * kLaneBytes) {
        uint32_t a = crc, b = 0, c = 0;
        for (size_t i = 0; i < kLaneBytes; i += 8) {
            a = Step8(a, p + i);
            b = Step8(b, p + kLaneBytes + i);
            c = Step8(c, p + 2 * kLaneBytes + i);
        }
        crc = ShiftOverLane(ShiftOverLane(a) ^ b) ^ c;
        p += 3 * kLaneBytes;
        n -= 3 * kLaneBytes;
    }
    for (; n >= 8; n -= 8, p += 8) crc = Step8(crc, p);
    while (n-- > 0) crc = (crc >> 8) ^ kSlice[0][(crc ^ *p++) & 0xFF];
    return crc;
}

// The table is a compile-time constant, so there is nothing left to build at run time;
// the entry stays because start-up and data-structure creation call it.
void CRC32_InitTable() {}

uint32_t CRC32_Update(const void* bytes, int length) {
    if (bytes == nullptr || length <= 0) return 0xFFFFFFFFu;
    return Crc32Run(0xFFFFFFFFu, static_cast<const unsigned char*>(bytes), static_cast<size_t>(length));
}

uint32_t CRC32_String(const char* text) {
    if (text == nullptr) return 0xFFFFFFFFu;
    return Crc32Run(0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}
