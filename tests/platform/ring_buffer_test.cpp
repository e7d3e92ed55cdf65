/*
 * Exercises the byte ring through Create, Write, Read and Available, up to its full and wrapped
 * states. Both transfers return the count they really moved, so a short write or read shows in the
 * result and not as an error.
 */
#include "platform/ring_buffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace ring_buffer_test {

namespace {

TEST(RingBuffer, HoldsOneByteLessThanItsSize) {
    RingBuffer* ring = RingBuffer::Create(64000);
    ASSERT_NE(ring, nullptr);
    std::vector<uint8_t> bytes(70000, 7);
    // One byte of the 64000 stays unused, so that a full ring and an empty one have different
    // indices.
    EXPECT_EQ(ring->Write(bytes.data(), 70000), 63999);
    EXPECT_EQ(ring->Available(), 63999);
    EXPECT_EQ(ring->Write(bytes.data(), 1), 0) << "a full ring drops what does not fit";
    RingBuffer::Destroy(ring);
}

TEST(RingBuffer, ReadsWhatIsThereAndWrapsAtTheEnd) {
    RingBuffer* ring = RingBuffer::Create(64);
    std::vector<uint8_t> in(64);
    std::iota(in.begin(), in.end(), uint8_t{0});
    std::vector<uint8_t> out(100, 0xEE);
    EXPECT_EQ(ring->Write(in.data(), 40), 40);
    EXPECT_EQ(ring->Read(out.data(), 100), 40) << "reading 100 from 40 gives 40";
    EXPECT_EQ(out[39], 39);
    EXPECT_EQ(out[40], 0xEE);
    // The next 30 bytes start at offset 40 and wrap to the start of the data.
    EXPECT_EQ(ring->Write(in.data(), 30), 30);
    // 40 + 30 = 70, and 70 - 64 = 6: 24 bytes fill the tail and 6 land at the start.
    EXPECT_EQ(ring->writeIndex, 6u);
    EXPECT_EQ(ring->Available(), 30);
    EXPECT_EQ(ring->Read(out.data(), 30), 30);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], i) << i;
    EXPECT_EQ(ring->Available(), 0);
    EXPECT_EQ(ring->Read(out.data(), -5), 0);
    RingBuffer::Destroy(ring);
    EXPECT_EQ(RingBuffer::Create(1), nullptr);
}

}  // namespace

}  // namespace ring_buffer_test
