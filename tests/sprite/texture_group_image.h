// A data image holding one texture-group chunk built from group descriptions: the payload
// at offset 8 (version, count, entry offsets), then each entry's 32-byte record, its texts
// and its four id lists.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sprite/texture_group.h"

// One group as a test describes it. A loadType of 0 stands for a group whose pages are inside the
// data file and so counts as loaded from the start; the tests use 1 for groups loaded on demand.
struct TgroupDesc {
    std::string name, folder, extension;
    uint32_t loadType = 0;
    std::vector<int32_t> textures, sprites, fonts, tilesets;
};

// Group and the setters only record what is wanted; the bytes come into being in Load, so all
// calls that shape the image belong before it. The image must outlive the loaded groups, whose
// texts stay in its bytes.
class TgroupImage {
public:
    void Group(TgroupDesc desc) { groups_.push_back(std::move(desc)); }
    void SetVersion(uint32_t version) { version_ = version; }
    // Changes applied after the image is built (by Load).
    void SetPayloadWord(size_t i, uint32_t value) { patches_.push_back({Where::Payload, 0, i, value}); }
    void SetEntryWord(size_t group, size_t i, uint32_t value) { patches_.push_back({Where::Entry, group, i, value}); }
    // The entryWord is the record word holding the list's offset: 4 textures, 5 sprites, 6 fonts,
    // 7 tilesets. The patch follows that offset and overwrites the count found there, leaving the
    // offset itself intact.
    void SetListCount(size_t group, size_t entryWord, uint32_t value) {
        patches_.push_back({Where::ListCount, group, entryWord, value});
    }
    // The file ends in the last group's last text without its terminating zero.
    void UnterminateLast() { unterminated_ = true; }

    // The payload length covers just the version, the count and the offsets, so two groups give 16
    // bytes from offset 8. The records lie behind it, and their offsets count from the start of
    // the file.
    bool Load(std::string* error) {
        Build();
        return TextureGroups_Load(ImageSpan{bytes_.data(), bytes_.size()}, 8, 8 + 4 * groups_.size(), error);
    }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    enum class Where { Payload, Entry, ListCount };
    struct Patch {
        Where where;
        size_t group, index;
        uint32_t value;
    };

    // Copied bytewise because texts of odd length leave later records and lists at unaligned
    // offsets.
    void Put(size_t at, uint32_t value) { std::memcpy(bytes_.data() + at, &value, 4); }
    uint32_t Get(size_t at) const {
        uint32_t v;
        std::memcpy(&v, bytes_.data() + at, 4);
        return v;
    }
    // Hands back an offset and not a pointer, since the next append may move the buffer.
    uint32_t Append(const void* data, size_t size) {
        const auto at = static_cast<uint32_t>(bytes_.size());
        bytes_.insert(bytes_.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        return at;
    }
    uint32_t Text(const std::string& text) { return Append(text.c_str(), text.size() + 1); }
    // An empty list still stores its zero count, so each record word points at a readable list.
    uint32_t List(const std::vector<int32_t>& ids) {
        const auto count = static_cast<uint32_t>(ids.size());
        const uint32_t at = Append(&count, 4);
        if (!ids.empty()) Append(ids.data(), ids.size() * 4);
        return at;
    }
    void Build() {
        bytes_.assign(8 + 8 + 4 * groups_.size(), 0);
        Put(8, version_);
        Put(12, static_cast<uint32_t>(groups_.size()));
        std::vector<uint32_t> entries;
        for (size_t g = 0; g < groups_.size(); ++g) {
            const uint32_t entry = static_cast<uint32_t>(bytes_.size());
            entries.push_back(entry);
            Put(16 + 4 * g, entry);
            // The record is reserved before its lists and texts are appended, so they land behind
            // it and their offsets are filled in afterwards.
            bytes_.resize(bytes_.size() + 32, 0);
            const TgroupDesc& d = groups_[g];
            const uint32_t words[8] = {0, 0, 0, d.loadType, List(d.textures), List(d.sprites), List(d.fonts),
                                       List(d.tilesets)};
            for (int w = 3; w < 8; ++w) Put(entry + 4 * size_t(w), words[w]);
            Put(entry + 4, Text(d.folder));
            Put(entry + 8, Text(d.extension));
            Put(entry, Text(d.name));  // last, so an unterminated file cuts the name
        }
        if (unterminated_) bytes_.pop_back();
        // Patches go in last, over finished bytes, so a damaged value cannot disturb how the rest
        // is laid out.
        for (const Patch& p : patches_) {
            if (p.where == Where::Payload) Put(8 + 4 * p.index, p.value);
            if (p.where == Where::Entry) Put(entries[p.group] + 4 * p.index, p.value);
            if (p.where == Where::ListCount) Put(Get(entries[p.group] + 4 * p.index), p.value);
        }
    }

    std::vector<TgroupDesc> groups_;
    std::vector<Patch> patches_;
    std::vector<uint8_t> bytes_;
    uint32_t version_ = 1;
    bool unterminated_ = false;
};
