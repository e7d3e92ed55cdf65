/*
 * Feeds chunk readers a small image and checks that they judge a chunk by its bounds alone: a
 * payload that fits or is empty passes, and one a byte too long fails with the chunk's name in the
 * error.
 */
#include "loader/chunk_placeholders.h"

#include <gtest/gtest.h>

#include "test_image.h"

namespace {

using ChunkReader = bool (*)(ImageSpan, size_t, size_t, std::string*);

TEST(ChunkPlaceholdersTest, AcceptChunksInsideTheImageAndRefuseOthers) {
    // Another reader with this signature needs only a row here.
    const std::pair<const char*, ChunkReader> readers[] = {
        {"FEDS", Effects_Load},
    };
    TestImage image;
    image.SetPayloadSize(16);
    image.Word(0, 0xFFFFFFFF);  // a count no reader may trust
    const ImageSpan span = image.Build();
    for (const auto& [id, reader] : readers) {
        SCOPED_TRACE(id);
        std::string error;
        EXPECT_TRUE(reader(span, image.PayloadOffset(), image.PayloadSize(), &error));
        EXPECT_TRUE(reader(span, image.PayloadOffset(), 0, &error));
        EXPECT_FALSE(reader(span, image.PayloadOffset(), image.PayloadSize() + 1, &error));
        EXPECT_NE(error.find(id), std::string::npos) << error;
    }
}

}  // namespace
