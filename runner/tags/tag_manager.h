// Asset tags: short texts attached to assets, read from the data file's "TAGS" chunk or
// added and removed at run time. Two maps for the whole run: the tag table, holding every
// known tag text once (its pointer is the tag's identity), and the asset map from an asset
// key ((type << 24) | low 24 bits of the index) to the asset's list of tag pointers. Both
// are Robin Hood tables of initial capacity 128, and the asset map's slot order is the
// order in which tag_get_assets and tag_get_asset_ids list assets.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/image_reader.h"

// The tags of one asset, in list order.
using TagList = std::vector<const char*>;

// Empties both maps and fills them from the "TAGS" payload at payloadOffset (payloadSize
// bytes) of image; the texts stay in the image. A version other than 1 prints a message
// and leaves the maps empty (true); a count or offset that does not fit the image gives
// false, the reader's message in *error and empty maps.
bool TagManager_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// Empties both maps and frees the texts added at run time.
void TagManager_Reset();

// Rewrites texts into canonical tag pointers in place and returns how many were kept
// (packed to the front in input order). A text unknown to the tag table is dropped, unless
// add is set and the text is not empty: then a copy joins the table.
int32_t TagManager_CanonicaliseTags(const char** texts, int32_t count, bool add);
// Adds the tags to the asset's list (made when missing); true when the list grew.
bool TagManager_AddTags(int32_t index, int32_t type, const char** texts, int32_t count);
// Removes the first equal entry for each known tag (the last entry moves into its place);
// true when one was removed.
bool TagManager_RemoveTags(int32_t index, int32_t type, const char** texts, int32_t count);
// With all: the asset has every tag; without: the asset has at least one. An asset
// without a list has none; with all, a text unknown to the tag table fails the test; when
// no known text is left the result is all itself.
bool TagManager_HasTags(int32_t index, int32_t type, const char** texts, int32_t count, bool all);
// Empties the asset's list (keeping its room); false for a negative index or no list.
bool TagManager_ClearTags(int32_t index, int32_t type);
// The asset's list, or null.
const TagList* TagManager_GetTags(int32_t index, int32_t type);
// The names of the assets carrying any of the tags, in slot order, each once; assets
// without a name are left out.
std::vector<const char*> TagManager_GetAssets(const char** texts, int32_t count);
// The indices of the assets of that type (-1: any) carrying any of the tags, in slot order.
std::vector<int32_t> TagManager_GetAssetIds(const char** texts, int32_t type, int32_t count);
