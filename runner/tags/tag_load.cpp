// The "TAGS" reader: version 1, the tag texts, then the asset entries, each an asset key
// and its tag texts. Every count and offset is checked against the image before it is
// followed.
#include <cstdint>
#include <string>

#include "code/console.h"
#include "script/image_reader.h"
#include "tags/tag_manager.h"
#include "tags/tag_state.h"

namespace {

constexpr uint32_t kTagsVersion = 1;
// Counts are bounded by the image's own budget; this only keeps one list sane.
constexpr uint32_t kMaxListCount = 0x3FFFFFFF;

// The text at each of the count offsets that follow the count word at listOffset, added
// to the tag table. Null texts (offset 0) are skipped.
bool ReadTagTexts(ImageReader& reader, TagState& state, uint64_t listOffset, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        const char* text = nullptr;
        if (!reader.Word(listOffset + 4 + 4ull * i, &offset, "tag offset") || !reader.Text(offset, &text, "tag text"))
            return false;
        if (text != nullptr && !state.InsertText(text)) return reader.Fail("out of memory", "tag table");
    }
    return true;
}

// The asset entry at entryOffset: its key and the list of its tag texts.
bool ReadAssetEntry(ImageReader& reader, TagState& state, uint32_t entryOffset) {
    uint32_t key = 0;
    uint32_t count = 0;
    if (entryOffset > UINT32_MAX - 4) return reader.Fail("lies outside the image", "asset entry");
    if (!reader.Word(entryOffset, &key, "asset key") || !reader.List(entryOffset + 4, kMaxListCount, &count, "asset tags"))
        return false;
    TagList list;
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        const char* text = nullptr;
        if (!reader.Word(uint64_t{entryOffset} + 8 + 4ull * i, &offset, "asset tag offset") ||
            !reader.Text(offset, &text, "asset tag text"))
            return false;
        if (text != nullptr) list.push_back(text);
    }
    if (state.InsertList(key, std::move(list)) == nullptr) return reader.Fail("out of memory", "asset map");
    return true;
}

bool ReadTags(ImageReader& reader, TagState& state, uint64_t payloadOffset) {
    uint32_t tagCount = 0;
    if (!reader.List(static_cast<uint32_t>(payloadOffset + 4), kMaxListCount, &tagCount, "tag count") ||
        !ReadTagTexts(reader, state, payloadOffset + 4, tagCount))
        return false;
    const uint64_t assetListOffset = payloadOffset + 8 + 4ull * tagCount;
    uint32_t assetCount = 0;
    if (assetListOffset > UINT32_MAX) return reader.Fail("lies outside the image", "asset count");
    if (!reader.List(static_cast<uint32_t>(assetListOffset), kMaxListCount, &assetCount, "asset count")) return false;
    for (uint32_t i = 0; i < assetCount; ++i) {
        uint32_t entryOffset = 0;
        reader.SetContext("asset entry " + std::to_string(i));
        if (!reader.Word(assetListOffset + 4 + 4ull * i, &entryOffset, "entry offset") ||
            !ReadAssetEntry(reader, state, entryOffset))
            return false;
    }
    return true;
}

}  // namespace

bool TagManager_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    TagState& state = TagState_Get();
    state.Reset();
    ImageReader reader(image, payloadOffset, payloadSize, "TAGS");
    uint32_t version = 0;
    if (!reader.PayloadWord(0, &version, "version")) {
        if (error != nullptr) *error = reader.Error();
        return false;
    }
    if (version != kTagsVersion) {
        OutputConsole_Printf("unknown TAGS_VERSION:%d expected:%d\n", static_cast<int32_t>(version),
                             static_cast<int32_t>(kTagsVersion));
        return true;
    }
    if (payloadOffset + 4 > UINT32_MAX || !ReadTags(reader, state, payloadOffset)) {
        if (error != nullptr) *error = reader.Failed() ? reader.Error() : "TAGS: the chunk lies outside the image";
        state.Reset();
        return false;
    }
    return true;
}
