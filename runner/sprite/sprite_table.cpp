// The sprite table: slots by index with their owned names, and the name map that finds a
// sprite by the hash of its name.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "code/str_hash_map.h"
#include "platform/pointer_array.h"
#include "sprite/sprite.h"

namespace {

// Slots of sprites and the parallel owned name texts (the sprite's name points at its
// text, which never moves once made). The name map keys are name hashes: a lookup never
// compares texts, so of two names with one hash the first one entered is found for both.
struct SpriteTable {
    cOwningArrayDelete<CSprite*> sprites;
    std::vector<std::unique_ptr<char[]>> names;
    std::unordered_map<uint32_t, int32_t> byHash;
};

// The table, made on first use (its maps must exist before any code asks). g_table points
// at it once made, so Sprite_Get, which every sprite drawn calls, tests a pointer instead of
// the guard of a local static, and its path for a made table needs no saved register.
SpriteTable* g_table = nullptr;

[[gnu::noinline]] SpriteTable& MakeTable() {
    static SpriteTable table;
    g_table = &table;
    return table;
}

SpriteTable& Table() {
    return g_table != nullptr ? *g_table : MakeTable();
}

// Sprite_Get before anything made the table.
[[gnu::noinline]] CSprite* GetMakingTable(int32_t index) {
    return MakeTable().sprites.Get(static_cast<uint64_t>(index));
}

// An owned copy of text.
std::unique_ptr<char[]> CopyText(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(n);
    std::memcpy(copy.get(), text, n);
    return copy;
}

// Enters name for index: the same name moves to the new index, another name with the
// same hash keeps its entry.
void EnterName(const char* name, int32_t index) {
    SpriteTable& t = Table();
    const uint32_t hash = String_Hash(name);
    auto found = t.byHash.find(hash);
    if (found == t.byHash.end()) {
        t.byHash.emplace(hash, index);
        return;
    }
    const CSprite* holder = Sprite_Get(found->second);
    if (holder == nullptr || holder->name == nullptr || std::strcmp(holder->name, name) == 0 ||
        found->second == index)
        found->second = index;
}

void ForgetName(const char* name, int32_t index) {
    SpriteTable& t = Table();
    auto found = t.byHash.find(String_Hash(name));
    if (found != t.byHash.end() && found->second == index) t.byHash.erase(found);
}

}  // namespace

CSprite* Sprite_Get(int32_t index) {
    if (index < 0) return nullptr;
    if (g_table == nullptr) [[unlikely]]
        return GetMakingTable(index);
    return g_table->sprites.Get(static_cast<uint64_t>(index));
}

bool Sprite_Exists(int32_t index) {
    return Sprite_Get(index) != nullptr;
}

const char* Sprite_GetName(int32_t index) {
    const CSprite* sprite = Sprite_Get(index);
    return sprite != nullptr && sprite->name != nullptr ? sprite->name : "<undefined>";
}

int32_t Sprite_Find(const char* name) {
    if (name == nullptr) return -1;
    const auto& map = Table().byHash;
    const auto found = map.find(String_Hash(name));
    return found != map.end() ? found->second : -1;
}

int32_t Sprite_GetCount() {
    return static_cast<int32_t>(Table().sprites.length);
}

int32_t Sprite_CountLive() {
    int32_t live = 0;
    for (uint64_t i = 0; i < Table().sprites.length; ++i)
        if (Table().sprites.Get(i) != nullptr) ++live;
    return live;
}

bool Sprite_SetTableLength(int32_t count) {
    SpriteTable& t = Table();
    if (count < 0 || !t.sprites.SetLength(static_cast<uint64_t>(count))) return false;
    t.names.resize(static_cast<size_t>(count));
    return true;
}

void Sprite_Put(int32_t index, CSprite* sprite, const char* name) {
    SpriteTable& t = Table();
    const auto slot = static_cast<uint64_t>(index);
    const char* text = name != nullptr ? name : "";
    if (t.sprites.Get(slot) != nullptr) Sprite_Delete(index);
    t.names[slot] = CopyText(text);
    sprite->index = index;
    sprite->name = t.names[slot].get();
    t.sprites.Set(slot, sprite);
    EnterName(sprite->name, index);
}

int32_t Sprite_AddEmpty() {
    SpriteTable& t = Table();
    const uint64_t index = t.sprites.length;
    if (index >= INT32_MAX || !Sprite_SetTableLength(static_cast<int32_t>(index) + 1)) return -1;
    char text[32];
    std::snprintf(text, sizeof text, "__newsprite%d", static_cast<int32_t>(index));
    Sprite_Put(static_cast<int32_t>(index), new CSprite(), text);
    return static_cast<int32_t>(index);
}

bool Sprite_Delete(int32_t index) {
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return false;
    SpriteTable& t = Table();
    if (sprite->name != nullptr) ForgetName(sprite->name, index);
    t.sprites.ReleaseElement(static_cast<uint64_t>(index));
    t.names[static_cast<size_t>(index)].reset();
    return true;
}

float fwrapf(float a, float b) {
    if (!(b > 0.0f)) return a;
    return std::fmod(std::fmod(a, b) + b, b);
}

void Sprite_ResetTable() {
    SpriteTable& t = Table();
    t.sprites.Clear();
    t.names.clear();
    t.byHash.clear();
}

void Sprite_InitTextures() {
    SpriteTable& t = Table();
    for (uint64_t i = 0; i < t.sprites.length; ++i) {
        CSprite* sprite = t.sprites.Get(i);
        if (sprite == nullptr) continue;
        sprite->CreateTextures();
        sprite->CopyPageEntries();
    }
}

void Sprite_FreeAll() {
    Sprite_ResetTable();
}
