/*
 * Checks the runtime's CRC-32, which starts from all ones and leaves out the usual final
 * complement. Known texts pin fixed values, and pseudo-random data is compared with a slow bitwise
 * version over many lengths and start offsets.
 */
#include "code/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace crc32_test {

namespace {

// Bit-by-bit reflected CRC with no table and no final complement, as a reference.
uint32_t BitwiseCrc(const unsigned char* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied just when the bit shifted out was 1.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

struct CrcCase {
    const char* text;
    uint32_t crc;
};

TEST(CRC32, KnownTextsGiveTheComplementOfTheStandardCrc) {
    CRC32_InitTable();
    const CrcCase cases[] = {
        {"", 0xFFFFFFFFu},
        {"abc", 0xCADBBE3Du},  // standard CRC-32 0x352441C2
        {"123456789", 0x340BC6D9u},
        {"The quick brown fox jumps over the lazy dog", 0xBEB05CC6u},  // standard 0x414FA339
    };
    for (const CrcCase& c : cases) {
        EXPECT_EQ(CRC32_String(c.text), c.crc) << c.text;
        const int length = static_cast<int>(std::strlen(c.text));
        EXPECT_EQ(CRC32_Update(c.text, length), c.crc) << c.text;
    }
}

TEST(CRC32, EmptyAndNullInputs) {
    EXPECT_EQ(CRC32_Update("abc", 0), 0xFFFFFFFFu);
    // A negative length counts as empty and returns the start value.
    EXPECT_EQ(CRC32_Update("abc", -5), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Update(nullptr, 10), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
}

TEST(CRC32, EveryLengthAndAlignmentMatchesTheBitwiseReference) {
    std::vector<unsigned char> data(5000);
    uint32_t x = 12345;
    for (unsigned char& b : data) {
        // A fixed seed makes the same bytes on every run, so a failure can be repeated.
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 23);
    }
    // Eight offsets cover each start position within an 8-byte word.
    for (size_t offset = 0; offset < 8; ++offset) {
        // Short lengths one by one, then lengths around the long-input lane boundaries.
        for (size_t length = 1; length + offset <= data.size(); length += (length < 40    ? 1
                                                                           : length < 800 ? 37
                                                                                          : 383)) {
            EXPECT_EQ(CRC32_Update(data.data() + offset, static_cast<int>(length)),
                      BitwiseCrc(data.data() + offset, length))
                << "offset " << offset << " length " << length;
        }
    }
}

}  // namespace

}  // namespace crc32_test
