/*
 * Keeps the tags of assets as lists of canonical text pointers, so two equal tags share one
 * address and comparing them needs no text compare. Incoming texts go through
 * TagManager_CanonicaliseTags, which overwrites the caller's array, before they are matched with a
 * list. Index and type are packed into a key that leads through the asset map to the list; queries
 * by tag go the other way, walking the map and unpacking the matching keys. The operations share
 * one TagState, and a reset ends the life of its lists and run-time texts.
 */
#include "tags/tag_manager.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "function/function_asset.h"
#include "tags/tag_maps.h"
#include "tags/tag_state.h"

namespace {

TagState& State() {
    static TagState state;
    return state;
}

// The list under key, or null.
TagList* FindList(uint32_t key) {
    // The map holds a plain pointer while State().lists owns the list, so the result stays valid
    // when the map moves its entries.
    AssetTagTable& map = *State().assets;
    const int64_t at = map.IndexOf(key);
    return at < 0 ? nullptr : map.entries[at].list;
}

// A text the tag table knows, or null.
const char* FindText(const char* text) {
    TagTextTable& table = *State().texts;
    const int64_t at = table.IndexOf(text);
    return at < 0 ? nullptr : table.entries[at].text;
}

// Compares addresses, not characters, so tag must already be canonical; an equal text at another
// address is not found.
bool Contains(const TagList& list, const char* tag) {
    return std::find(list.begin(), list.end(), tag) != list.end();
}

bool AnyOf(const TagList& list, const char* const* tags, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (Contains(list, tags[i])) return true;
    return false;
}

// Visits each asset whose list holds one of the canonical texts, in slot order.
template <class F>
void ForEachTaggedAsset(const char** texts, int32_t count, F&& f) {
    const int32_t kept = TagManager_CanonicaliseTags(texts, count, false);
    if (kept == 0) return;
    State().assets->ForEachEntry([&](const AssetTagEntry& e) {
        if (AnyOf(*e.list, texts, kept)) f(e.key);
    });
}

}  // namespace

TagState& TagState_Get() {
    return State();
}

void TagState::Reset() {
    // The old maps go first, while the lists and texts they point at still exist.
    texts = std::make_unique<TagTextTable>(kTagMapCapacity);
    assets = std::make_unique<AssetTagTable>(kTagMapCapacity);
    lists.clear();
    addedTexts.clear();
}

bool TagState::InsertText(const char* text) {
    // For a text already present the callback changes nothing, so the resident pointer stays the
    // canonical one.
    return texts->Insert(TagTextEntry{text, text, TagTextTraits::HashOf(text)}, text, [](TagTextEntry&) {});
}

TagList* TagState::InsertList(uint32_t key, TagList list) {
    // The list gets its owner before the map sees it. A list replaced under an equal key stays in
    // lists until Reset, so pointers to it do not dangle.
    lists.push_back(std::make_unique<TagList>(std::move(list)));
    TagList* made = lists.back().get();
    const bool stored = assets->Insert(AssetTagEntry{made, key, AssetTagTraits::HashOf(key)}, key,
                                       [made](AssetTagEntry& resident) { resident.list = made; });
    return stored ? made : nullptr;
}

void TagManager_Reset() {
    State().Reset();
}

int32_t TagManager_CanonicaliseTags(const char** texts, int32_t count, bool add) {
    TagState& state = State();
    int32_t kept = 0;
    // kept never passes i, so packing cannot overwrite an entry still to be read: {"a", null, "b"}
    // with both texts known becomes {"a", "b"} and returns 2. Repeated texts are kept and counted.
    for (int32_t i = 0; i < count; ++i) {
        const char* text = texts[i];
        if (text == nullptr) continue;
        const char* canonical = FindText(text);
        if (canonical == nullptr && add && text[0] != '\0') {
            // A deque does not move its strings when it grows at the end, so c_str() stays valid
            // as the tag's identity, even for short strings stored inside the object.
            state.addedTexts.emplace_back(text);
            canonical = state.addedTexts.back().c_str();
            if (!state.InsertText(canonical)) canonical = nullptr;
        }
        if (canonical != nullptr) texts[kept++] = canonical;
    }
    return kept;
}

bool TagManager_AddTags(int32_t index, int32_t type, const char** texts, int32_t count) {
    if (index < 0) return false;
    const uint32_t key = Tag_AssetKey(index, type);
    TagList* list = FindList(key);
    // The list is made before the texts are looked at, so an asset can end up with an empty list
    // although the result is false.
    if (list == nullptr) list = State().InsertList(key, TagList{});
    if (list == nullptr) return false;
    const int32_t kept = TagManager_CanonicaliseTags(texts, count, true);
    const size_t before = list->size();
    list->reserve(before + static_cast<size_t>(kept));
    // Testing against the growing list also drops repeats within texts: {"a", "a"} on an empty
    // list adds one entry.
    for (int32_t i = 0; i < kept; ++i)
        if (!Contains(*list, texts[i])) list->push_back(texts[i]);
    return list->size() > before;
}

bool TagManager_RemoveTags(int32_t index, int32_t type, const char** texts, int32_t count) {
    if (index < 0) return false;
    TagList* list = FindList(Tag_AssetKey(index, type));
    if (list == nullptr) return false;
    const int32_t kept = TagManager_CanonicaliseTags(texts, count, false);
    bool removed = false;
    for (int32_t i = 0; i < kept; ++i) {
        // Filling the gap with the last entry changes the order: {a, b, c} without a becomes {c,
        // b}.
        auto at = std::find(list->begin(), list->end(), texts[i]);
        if (at == list->end()) continue;
        *at = list->back();
        list->pop_back();
        removed = true;
    }
    return removed;
}

bool TagManager_HasTags(int32_t index, int32_t type, const char** texts, int32_t count, bool all) {
    const TagList* list = FindList(Tag_AssetKey(index, type));
    if (list == nullptr) return false;
    const int32_t kept = TagManager_CanonicaliseTags(texts, count, false);
    if (all && kept < count) return false;
    // With all set, this is reached only when no texts were asked for, which counts as true.
    if (kept == 0) return all;
    for (int32_t i = 0; i < kept; ++i) {
        const bool has = Contains(*list, texts[i]);
        if (all && !has) return false;
        if (!all && has) return true;
    }
    // Getting here means that nothing was missing (all) or that nothing was found (not all), so
    // the answer equals all.
    return all;
}

bool TagManager_ClearTags(int32_t index, int32_t type) {
    if (index < 0) return false;
    TagList* list = FindList(Tag_AssetKey(index, type));
    if (list == nullptr) return false;
    list->clear();
    return true;
}

const TagList* TagManager_GetTags(int32_t index, int32_t type) {
    return FindList(Tag_AssetKey(index, type));
}

std::vector<const char*> TagManager_GetAssets(const char** texts, int32_t count) {
    std::vector<const char*> names;
    ForEachTaggedAsset(texts, count, [&](uint32_t key) {
        // Undoes Tag_AssetKey: key 0x05000003 is index 3 of type 5.
        const char* name = Asset_GetName(static_cast<int32_t>(key & 0xFFFFFFu), static_cast<int32_t>(key >> 24));
        if (name != nullptr && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    });
    return names;
}

std::vector<int32_t> TagManager_GetAssetIds(const char** texts, int32_t type, int32_t count) {
    std::vector<int32_t> ids;
    ForEachTaggedAsset(texts, count, [&](uint32_t key) {
        if (type == -1 || static_cast<uint32_t>(type) == (key >> 24)) ids.push_back(static_cast<int32_t>(key & 0xFFFFFFu));
    });
    return ids;
}
