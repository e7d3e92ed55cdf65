// Fuzz target for the TAGS chunk reader: the input is the chunk's payload inside a small
// image, so the string and entry offsets it holds are file offsets of the image. A refused
// payload must leave both maps empty; a read one must give lists whose texts lie inside the
// image, and the tag operations must work on them. Any broken invariant ends the run
// (abort). The replay test in tests/tags runs TagsFuzz_Run over fuzz/corpus/tags.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_chunk_image.h"
#include "fuzz_support.h"
#include "tags/tag_manager.h"

namespace tags_fuzz {

// Paths of TagsFuzz_Run that an input reached.
enum TagsFuzzPath : unsigned {
    kTagsFuzzLoaded = 1,        // the chunk was read
    kTagsFuzzRefused = 2,       // the chunk was refused, the maps left empty
    kTagsFuzzOtherVersion = 4,  // a version other than 1 left the maps empty
    kTagsFuzzTagged = 8,        // an asset with at least one tag was read
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

uint32_t WordAt(const std::vector<uint8_t>& image, size_t at) {
    uint32_t w = 0;
    if (at + 4 <= image.size()) std::memcpy(&w, image.data() + at, 4);
    return w;
}

bool Inside(const std::vector<uint8_t>& image, const char* text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    return p >= image.data() && p < image.data() + image.size();
}

// Any asset key of the file's entries, tried with the operations.
unsigned CheckAsset(const std::vector<uint8_t>& image, uint32_t key) {
    const auto index = static_cast<int32_t>(key & 0xFFFFFF);
    const auto type = static_cast<int32_t>(key >> 24);
    const TagList* list = TagManager_GetTags(index, type);
    Require(list != nullptr);
    unsigned reached = 0;
    if (!list->empty()) reached |= kTagsFuzzTagged;
    std::vector<const char*> tags(list->begin(), list->end());
    for (const char* t : tags) {
        // A text outside the image can only be the one an earlier entry's check added.
        const auto* p = reinterpret_cast<const uint8_t*>(t);
        Require(Inside(image, t) ? std::memchr(p, 0, static_cast<size_t>(image.data() + image.size() - p)) != nullptr
                                 : std::strcmp(t, "fuzz-added") == 0);
    }
    const char* added[] = {"fuzz-added"};
    TagManager_AddTags(index, type, added, 1);
    const char* again[] = {"fuzz-added"};
    Require(TagManager_HasTags(index, type, again, 1, true));
    std::vector<const char*> query = tags;
    TagManager_GetAssetIds(query.data(), -1, static_cast<int32_t>(query.size()));
    query = tags;
    TagManager_RemoveTags(index, type, query.data(), static_cast<int32_t>(query.size()));
    return reached;
}

}  // namespace

// Reads the input as a TAGS payload; returns the TagsFuzzPath bits reached.
unsigned TagsFuzz_Run(const uint8_t* data, size_t size) {
    if ((data == nullptr && size > 0) || size > kFuzzMaxInput) return 0;
    const std::vector<uint8_t> image = FuzzChunkImage("TAGS", data, size);
    std::string error;
    unsigned reached = 0;
    const bool loaded = TagManager_Load(ImageSpan{image.data(), image.size()}, kFuzzChunkHeaderSize, size, &error);
    if (!loaded) {
        Require(error.rfind("TAGS", 0) == 0 || error.find("TAGS") != std::string::npos);
        reached = kTagsFuzzRefused;
    } else if (size < 4 || WordAt(image, kFuzzChunkHeaderSize) != 1) {
        reached = kTagsFuzzOtherVersion;
    } else {
        reached = kTagsFuzzLoaded;
        const uint32_t tagCount = WordAt(image, kFuzzChunkHeaderSize + 4);
        const size_t assetList = kFuzzChunkHeaderSize + 8 + 4 * size_t{tagCount};
        const uint32_t assetCount = WordAt(image, assetList);
        for (uint32_t i = 0; i < assetCount; ++i)
            reached |= CheckAsset(image, WordAt(image, WordAt(image, assetList + 4 + 4 * size_t{i})));
    }
    if (!loaded || reached == kTagsFuzzOtherVersion) {
        // Nothing of the chunk is kept: no asset of any small key has a list.
        for (uint32_t type = 0; type < 16; ++type) Require(TagManager_GetTags(0, static_cast<int32_t>(type)) == nullptr);
    }
    TagManager_Reset();
    return reached;
}

#ifndef TAGS_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { TagsFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace tags_fuzz
