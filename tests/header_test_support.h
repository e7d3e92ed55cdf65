// Puts a header described by a chunk record in place, as the loader's first pass reads one,
// so a test can choose the newer runtime or the header's flags. Call it inside a test (or a
// function a test calls): a header the loader refuses fails the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/chunk_header.h"
#include "datafile/image_builder.h"
#include "option/header.h"

inline void TestHeader_Use(datafile::Gen8Chunk header) {
    if (header.roomOrder.empty()) header.roomOrder = {0};
    datafile::ImageBuilder builder;
    datafile::Gen8_Encode(builder, header);
    std::vector<uint8_t> bytes = builder.Build();
    const auto* gen8 = builder.Layout().Find("GEN8");
    std::string error;
    Header_Reset();
    ASSERT_TRUE(Header_LoadFirstPass(ImageSpan{bytes.data(), bytes.size()}, gen8->payloadOffset,
                                     gen8->payloadSize, "GEN8", &error))
        << error;
}

// The header of the newer runtime (newer true) or of the older one.
inline void TestHeader_UseRuntime(bool newer) {
    datafile::Gen8Chunk header;
    header.runtimeGeneration = newer ? 2 : 1;
    TestHeader_Use(header);
}
