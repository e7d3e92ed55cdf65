/*
 * Decides whether a number from a script is a texture id, the address of a texture-page entry or
 * neither. TextureRef_Resolve looks an address up among the data file's entries, the sprite frames
 * and the font pages, and reads through it only after a match. TextureRef_FromEntry and
 * TextureRef_SetResult work the other way, producing the pointer values that scripts later hand
 * back.
 */
#include "graphics/texture_ref.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "code/value.h"
#include "font/font.h"
#include "font/font_table.h"
#include "loader/loader_state.h"
#include "sprite/sprite.h"

namespace {

// The data file's page-entry offsets, sorted, rebuilt when another image is loaded.
struct EntryIndex {
    const uint8_t* image = nullptr;
    size_t count = 0;
    std::vector<uint32_t> sorted;
};

bool IsDataFileEntry(const uint8_t* p) {
    static EntryIndex index;
    if (!Loader_IsInImage(p)) return false;
    const std::vector<uint32_t>& offsets = Loader_GetTexturePageEntries();
    const uint8_t* start = Loader_GetImageStart();
    // Image start and entry count together tell whether the sorted copy still belongs to the
    // loaded image.
    if (index.image != start || index.count != offsets.size()) {
        index.sorted = offsets;
        std::sort(index.sorted.begin(), index.sorted.end());
        index.image = start;
        index.count = offsets.size();
    }
    const auto offset = static_cast<uint32_t>(p - start);
    // The size test keeps the later copy of a whole entry inside the image, even for an offset
    // near its end.
    return std::binary_search(index.sorted.begin(), index.sorted.end(), offset) &&
           offset + sizeof(TexturePageEntry) <= Loader_GetImageSize();
}

// Compares addresses without reading through p, which may still be any number at this point.
bool IsSpriteFrameEntry(const uint8_t* p) {
    for (int32_t i = 0; i < Sprite_GetCount(); ++i) {
        const CSprite* s = Sprite_Get(i);
        if (s == nullptr || s->kind != SPRITE_KIND_BITMAP) continue;
        if (std::find(s->pageEntries.begin(), s->pageEntries.end(), p) != s->pageEntries.end()) return true;
    }
    return false;
}

bool IsFontPageEntry(const uint8_t* p) {
    const int32_t fonts = Font_Count();
    // Font indices can have gaps, so the walk ends once Font_Count() fonts were seen; with fonts
    // at 0 and 5 it ends after 5. The index limit bounds it in any case.
    for (int32_t i = 0, seen = 0; seen < fonts && i < (1 << 20); ++i) {
        const CFontKW* f = Font_ByIndex(i);
        if (f == nullptr) continue;
        ++seen;
        if (f->page.has_value() && reinterpret_cast<const uint8_t*>(&*f->page) == p) return true;
    }
    return false;
}

}  // namespace

TextureRef TextureRef_Resolve(int64_t value) {
    TextureRef ref;
    if (value == -1) {
        ref.kind = TextureRefKind::None;
        return ref;
    }
    if (value >= 0 && value < Texture_GetCount()) {
        // An id with an empty slot keeps the default kind, Invalid, and is not tried as an
        // address.
        if (Texture_GetRecord(static_cast<int32_t>(value)) == nullptr) return ref;
        ref.kind = TextureRefKind::Texture;
        ref.texture = static_cast<int32_t>(value);
        return ref;
    }
    if (value <= 0) return ref;
    const auto* p = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(value));
    if (!IsDataFileEntry(p) && !IsSpriteFrameEntry(p) && !IsFontPageEntry(p)) return ref;
    // A copy, so the caller does not depend on the entry's alignment or lifetime.
    std::memcpy(&ref.entry, p, sizeof ref.entry);
    ref.kind = TextureRefKind::PageEntry;
    // Taken from the entry as it is; Texture_IdFromArgument checks it against the table before
    // use.
    ref.texture = ref.entry.texturePage;
    return ref;
}

int64_t TextureRef_FromEntry(const void* entry) {
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(entry));
}

void TextureRef_SetResult(RValue* result, int64_t value) {
    // The old value must be released before its fields are overwritten.
    Value_Destroy(result);
    result->ptr = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
    result->flags = 0;
    result->kind = VALUE_PTR;
}

void TextureRef_EntryUVs(const TexturePageEntry& e, double* out) {
    const double fallback[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    std::copy(fallback, fallback + 8, out);
    const TextureEntry* t = Texture_Get(e.texturePage, false, false, false, true);
    if (t == nullptr || t->deviceWidth <= 0 || t->deviceHeight <= 0) return;
    const auto w = static_cast<float>(t->deviceWidth);
    const auto h = static_cast<float>(t->deviceHeight);
    // On a texture 1024 wide, sourceX 256 and targetWidth 128 give u0 = 0.25 and u1 = 0.375.
    out[0] = static_cast<float>(e.sourceX) / w;
    out[1] = static_cast<float>(e.sourceY) / h;
    out[2] = static_cast<float>(e.sourceX + e.targetWidth) / w;
    out[3] = static_cast<float>(e.sourceY + e.targetHeight) / h;
    out[4] = e.targetX;
    out[5] = e.targetY;
    out[6] = e.boundingWidth != 0 ? static_cast<double>(e.sourceWidth) / e.boundingWidth : 1.0;
    out[7] = e.boundingHeight != 0 ? static_cast<double>(e.sourceHeight) / e.boundingHeight : 1.0;
}
