// The two Robin Hood maps behind the tag manager: the tag table (text keys, each key its
// own value) and the asset map (asset key to tag list). Used only by the tag manager.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "code/str_hash_map.h"
#include "code/var_hash_map.h"
#include "platform/robin_hood_table.h"
#include "tags/tag_manager.h"

struct TagTextEntry {
    const char* text;
    const char* key;
    uint32_t hash;
};

struct TagTextTraits {
    using Entry = TagTextEntry;
    using Key = const char*;
    static constexpr const char* kTag = "Files/Tags/TagTable";
    static constexpr uint32_t kInlineCapacity = 0;
    static uint32_t HashOf(const char* key) {
        const uint32_t hash = String_Hash(key) & 0x7FFFFFFFu;
        return hash != 0 ? hash : 1u;
    }
    static bool Matches(const TagTextEntry& e, const char* key) { return std::strcmp(e.key, key) == 0; }
};

struct AssetTagEntry {
    TagList* list;  // owned by the manager's list store
    uint32_t key;
    uint32_t hash;
};

struct AssetTagTraits {
    using Entry = AssetTagEntry;
    using Key = uint32_t;
    static constexpr const char* kTag = "Files/Tags/AssetMap";
    static constexpr uint32_t kInlineCapacity = 0;
    static uint32_t HashOf(uint32_t key) {
        const uint32_t hash = Hash_Int(key) & 0x7FFFFFFFu;
        return hash != 0 ? hash : 1u;
    }
    static bool Matches(const AssetTagEntry& e, uint32_t key) { return e.key == key; }
};

using TagTextTable = RobinHoodTable<TagTextTraits>;
using AssetTagTable = RobinHoodTable<AssetTagTraits>;

// The asset key of an index and type.
inline uint32_t Tag_AssetKey(int32_t index, int32_t type) {
    return (static_cast<uint32_t>(type) << 24) | (static_cast<uint32_t>(index) & 0xFFFFFFu);
}
