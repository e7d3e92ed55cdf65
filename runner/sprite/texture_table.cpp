#include "sprite/texture_table.h"

#include <memory>
#include <vector>

#include "graphics_api/gr_texture.h"

static std::vector<std::unique_ptr<TextureEntry>>& Table() {
    static std::vector<std::unique_ptr<TextureEntry>> table;
    return table;
}

int32_t Texture_AllocSlot() {
    std::vector<std::unique_ptr<TextureEntry>>& table = Table();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i]->inUse) continue;
        *table[i] = TextureEntry{};
        table[i]->inUse = true;
        return static_cast<int32_t>(i);
    }
    table.push_back(std::make_unique<TextureEntry>());
    table.back()->inUse = true;
    return static_cast<int32_t>(table.size()) - 1;
}

int32_t Texture_CreateFromPage(const uint8_t* data, size_t size, bool scaled) {
    const int32_t id = Texture_AllocSlot();
    TextureEntry& entry = *Table()[static_cast<size_t>(id)];
    entry.width = entry.height = 1;
    entry.deviceWidth = entry.deviceHeight = 1;
    entry.texelWidth = entry.texelHeight = 1.0f;
    TextureInfo info;
    // Bytes of no known container make no device texture: the entry stays, 1 x 1.
    DeviceTexture* texture = data != nullptr ? TexturePage_CreateDecoder(data, size, &info, scaled) : nullptr;
    if (texture == nullptr) return id;
    texture->id = id;
    entry.deviceTexture = texture;
    entry.width = entry.deviceWidth = static_cast<int16_t>(info.width);
    entry.height = entry.deviceHeight = static_cast<int16_t>(info.height);
    // A "fioq" header may say 0: no reciprocal, and nothing decodes from it either.
    entry.texelWidth = info.width > 0 ? 1.0f / static_cast<float>(info.width) : 0.0f;
    entry.texelHeight = info.height > 0 ? 1.0f / static_cast<float>(info.height) : 0.0f;
    return id;
}

TextureEntry* Texture_GetRecord(int32_t id) {
    std::vector<std::unique_ptr<TextureEntry>>& table = Table();
    if (id < 0 || static_cast<size_t>(id) >= table.size() || !table[static_cast<size_t>(id)]->inUse)
        return nullptr;
    return table[static_cast<size_t>(id)].get();
}

int32_t Texture_GetCount() {
    return static_cast<int32_t>(Table().size());
}

void Texture_Free(int32_t id) {
    TextureEntry* entry = Texture_GetRecord(id);
    if (entry == nullptr) return;
    if (!entry->borrowed && entry->deviceTexture != nullptr) {
        GR_Texture_Delete(entry->deviceTexture);
        entry->deviceTexture = nullptr;
    }
    if (entry->pageNumber == -1) entry->inUse = false;
}

void Texture_FreeAll() {
    for (size_t i = 0; i < Table().size(); ++i) Texture_Free(static_cast<int32_t>(i));
    Table().clear();
}
