// The tag manager's state: the two maps, the owner of every tag list and the texts added
// at run time. Shared by the manager's operations and the "TAGS" reader.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tags/tag_maps.h"

constexpr uint32_t kTagMapCapacity = 128;

struct TagState {
    std::unique_ptr<TagTextTable> texts = std::make_unique<TagTextTable>(kTagMapCapacity);
    std::unique_ptr<AssetTagTable> assets = std::make_unique<AssetTagTable>(kTagMapCapacity);
    std::vector<std::unique_ptr<TagList>> lists;  // every list the asset map points at
    std::deque<std::string> addedTexts;           // texts added at run time (stable addresses)

    // Both maps anew and empty; lists and added texts freed.
    void Reset();
    // Inserts text into the tag table (key and value the same pointer); false when the
    // table could not grow.
    bool InsertText(const char* text);
    // Inserts list under key (replacing the list an equal key had); the stored list, or
    // null when the map could not grow.
    TagList* InsertList(uint32_t key, TagList list);
};

TagState& TagState_Get();
