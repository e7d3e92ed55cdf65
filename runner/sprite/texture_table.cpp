#include "sprite/texture_table.h"

#include <memory>
#include <vector>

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

int32_t Texture_CreateFromPage(const uint8_t* /*data*/, size_t /*size*/, bool /*scaled*/) {
    const int32_t id = Texture_AllocSlot();
    TextureEntry& entry = *Table()[static_cast<size_t>(id)];
    entry.width = entry.height = 1;
    entry.deviceWidth = entry.deviceHeight = 1;
    entry.texelWidth = entry.texelHeight = 1.0f;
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
    if (!entry->borrowed) entry->deviceTexture = nullptr;
    if (entry->pageNumber == -1) entry->inUse = false;
}

void Texture_FreeAll() {
    Table().clear();
}
