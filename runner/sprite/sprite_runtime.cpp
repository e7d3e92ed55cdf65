// Copies of sprites made at run time: duplicates and assignments between table slots.
#include <cstring>
#include <vector>

#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace {
TexturePageEntry EntryAt(const uint8_t* bytes) {
    TexturePageEntry e;
    std::memcpy(&e, bytes, sizeof e);
    return e;
}
}  // namespace

int32_t Sprite_Duplicate(int32_t index) {
    const CSprite* source = Sprite_Get(index);
    if (source == nullptr) return -1;
    const int32_t copy = Sprite_AddEmpty();
    if (copy < 0) return -1;
    CSprite* sprite = Sprite_Get(copy);
    sprite->Assign(*source);
    if (sprite->frameBitmaps.empty() && sprite->GenerateBitmapData()) {
        // The data file's entries tell how much a page was shrunk: the copy's own entries
        // keep the bitmaps' size but draw at the frame's full size.
        std::vector<TexturePageEntry> kept;
        for (const uint8_t* entry : sprite->pageEntries) kept.push_back(EntryAt(entry));
        if (!sprite->ownsPageEntries) sprite->pageEntries.clear();
        sprite->CreateTextures();
        sprite->CopyPageEntries();
        for (size_t i = 0; i < kept.size() && i < sprite->pageEntries.size(); ++i) {
            if (kept[i].sourceWidth <= 0) continue;
            const int32_t factor = kept[i].targetWidth / kept[i].sourceWidth;
            TexturePageEntry own = EntryAt(sprite->pageEntries[i]);
            own.targetWidth = static_cast<int16_t>(own.targetWidth * factor);
            own.targetHeight = static_cast<int16_t>(own.targetHeight * factor);
            own.boundingWidth = own.targetWidth;
            own.boundingHeight = own.targetHeight;
            std::memcpy(sprite->ownEntries.data() + i * sizeof own, &own, sizeof own);
        }
    }
    sprite->index = copy;
    return copy;
}

bool Sprite_Assign(int32_t destination, int32_t source) {
    const CSprite* from = Sprite_Get(source);
    if (from == nullptr || destination < 0 || destination >= Sprite_GetCount()) return false;
    if (Sprite_Get(destination) == nullptr) Sprite_Put(destination, new CSprite(), "");
    CSprite* to = Sprite_Get(destination);
    to->Assign(*from);
    to->index = destination;
    return true;
}
