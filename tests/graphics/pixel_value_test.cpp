// A read-back pixel as a script value for each surface format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "code/array.h"
#include "code/value.h"
#include "graphics/pixel_value.h"

namespace pixel_value_test {

namespace {

// Converts raw pixel bytes to script values in one format after another, reusing a single value
// throughout. Packed formats return 1 and leave one number with the first byte lowest, while float
// formats return 1 and leave an array of four reals. An unknown format returns -1 and replaces the
// held array with the number 0, so the previous pixel does not linger.
TEST(PixelValueTest, PackedFormatsGiveOneNumberAndFloatFormatsFourReals) {
    RValue v{};
    Value_SetReal(&v, 0.0);
    const uint8_t rgba8[4] = {0x11, 0x22, 0x33, 0xFF};
    EXPECT_EQ(Value_FromPixel(&v, rgba8, PIXEL_FORMAT_RGBA8), 1);
    EXPECT_EQ(v.real, static_cast<double>(0xFF332211u)) << "unsigned: no negative numbers";
    const uint16_t rgba4 = 0xF8A1;  // alpha F, red 8, green A, blue 1
    uint8_t bytes[16];
    std::memcpy(bytes, &rgba4, 2);
    EXPECT_EQ(Value_FromPixel(&v, bytes, PIXEL_FORMAT_RGBA4), 1);
    // A 4-bit channel widens by repeating its digit: red 8 becomes 0x88 and blue 1 becomes 0x11,
    // repacked with alpha on top.
    EXPECT_EQ(v.real, static_cast<double>(0xFF11AA88u));
    EXPECT_EQ(Value_FromPixel(&v, rgba8, PIXEL_FORMAT_R8), 1);
    EXPECT_EQ(v.real, 17.0);
    EXPECT_EQ(Value_FromPixel(&v, rgba8, PIXEL_FORMAT_RG8), 1);
    EXPECT_EQ(v.real, 0x2211);
    // As half floats these are 1.0, -2.0, the smallest subnormal and infinity.
    const uint16_t halves[4] = {0x3C00, 0xC000, 0x0001, 0x7C00};
    std::memcpy(bytes, halves, 8);
    ASSERT_EQ(Value_FromPixel(&v, bytes, PIXEL_FORMAT_RGBA16F), 1);
    ASSERT_EQ(Value_Kind(&v), VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(v.arr), 4);
    EXPECT_EQ(Array_GetElementPtr(v.arr, 1)->real, -2.0);
    EXPECT_EQ(Array_GetElementPtr(v.arr, 3)->real, std::numeric_limits<double>::infinity());
    const float floats[4] = {0.25f, 1.5f, -3.0f, 1e30f};
    std::memcpy(bytes, floats, 16);
    ASSERT_EQ(Value_FromPixel(&v, bytes, PIXEL_FORMAT_R32F), 1);
    EXPECT_EQ(Array_GetElementPtr(v.arr, 0)->real, 0.25);
    EXPECT_EQ(Array_GetElementPtr(v.arr, 1)->real, 0.0) << "one channel: the rest are 0";
    ASSERT_EQ(Value_FromPixel(&v, bytes, PIXEL_FORMAT_RGBA32F), 1);
    EXPECT_EQ(Array_GetElementPtr(v.arr, 3)->real, static_cast<double>(1e30f));
    EXPECT_EQ(Value_FromPixel(&v, bytes, 7), -1);
    EXPECT_EQ(Value_Kind(&v), VALUE_NUMBER);
    EXPECT_EQ(v.real, 0.0);
    Value_Free(&v);
}

}  // namespace

}  // namespace pixel_value_test
