// A data-file image made by the writer and the place of one chunk's payload in it, with word
// access for the tests that damage a chunk on purpose before the reader sees it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "datafile/image_builder.h"
#include "script/image_reader.h"

struct ChunkImage {
    std::vector<uint8_t> bytes;
    uint32_t payload = 0;
    uint32_t payloadSize = 0;

    ImageSpan Span() const { return ImageSpan{bytes.data(), bytes.size()}; }
    // The little-endian word at file offset at (a test failure and 0 when it lies past the
    // end, so a wrong offset in a test never reads outside the image).
    uint32_t Word(uint32_t at) const {
        uint32_t w = 0;
        if (!InImage(at)) return w;
        std::memcpy(&w, bytes.data() + at, 4);
        return w;
    }
    // Overwrites the word at file offset at (a test failure when it lies past the end).
    void Patch(uint32_t at, uint32_t value) {
        if (InImage(at)) std::memcpy(bytes.data() + at, &value, 4);
    }
    // The file offset of entry i of the chunk's offset list (the words after its count).
    uint32_t Entry(uint32_t i) const { return Word(payload + 4 + 4 * i); }

private:
    bool InImage(uint32_t at) const {
        const bool inside = static_cast<uint64_t>(at) + 4 <= bytes.size();
        EXPECT_TRUE(inside) << "word at " << at << " past the image's " << bytes.size() << " bytes";
        return inside;
    }
};

// Builds the image and records where the chunk called id lies (a test failure when the
// builder holds no such chunk).
inline ChunkImage ChunkImage_Build(datafile::ImageBuilder& builder, const char* id) {
    ChunkImage image;
    image.bytes = builder.Build();
    const auto* place = builder.Layout().Find(id);
    EXPECT_NE(place, nullptr) << id;
    if (place != nullptr) {
        image.payload = place->payloadOffset;
        image.payloadSize = place->payloadSize;
    }
    return image;
}
