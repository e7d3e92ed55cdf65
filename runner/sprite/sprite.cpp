#include "sprite/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/value.h"
#include "platform/pointer_array.h"

// ---- Nine-slice settings ------------------------------------------------------------------

CNineSliceData::CNineSliceData() : QBObjectBase(0, VALUE_UNSET) {
    Object_Register(this, OBJECT_KIND_NINE_SLICE);
    className = "NineSlice";
}

void CNineSliceData::Free(bool keepMap) {
    QBObjectBase::Free(keepMap);
    Object_Delete(this);
}

void CNineSliceData::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    FreeMembers(keepMap, batch);
    Object_Delete(this);
}

// ---- The sprite record ----------------------------------------------------------------------

// The proxy's marking: the nine-slice struct of the sprite it stands for.
static void Sprite_MarkNineSlice(void* structure) {
    const auto* sprite = static_cast<const CSprite*>(structure);
    if (sprite->nineSlice != nullptr) GC_MarkObject(sprite->nineSlice, false);
}

CSprite::CSprite() = default;

CSprite::~CSprite() {
    SetNineSlice(nullptr);
}

void CSprite::SetNineSlice(CNineSliceData* data) {
    // The struct is never destroyed here: scripts may hold it and several sprites may
    // share it, so only the collector knows when it is no longer used.
    nineSlice = data;
    if (data != nullptr) {
        if (proxy == nullptr) proxy = new GCRootProxy(Sprite_MarkNineSlice, this);
        GC_WriteBarrier(proxy, data);
        return;
    }
    if (proxy != nullptr) {
        proxy->Detach();  // the collector frees it once nothing refers to it
        proxy = nullptr;
    }
}

// Maps a frame coordinate v of a frame `size` pixels long into a nine-slice drawn
// `size` x `scale` long with unscaled end margins `low` and `high`.
static float NineSliceMap(float v, int32_t size, int32_t low, int32_t high, float scale) {
    const float drawn = static_cast<float>(size) * scale;
    const float first = std::min(static_cast<float>(low), drawn);
    const float centre = drawn < static_cast<float>(low + high)
                             ? 0.0f
                             : drawn - static_cast<float>(low) - static_cast<float>(high);
    const float farStart = static_cast<float>(size - high);
    if (v <= static_cast<float>(low)) return v;
    if (v >= farStart) return v - farStart + first + centre;
    // Here low < v < size - high, so the divisor is positive.
    return (v - static_cast<float>(low)) / (farStart - static_cast<float>(low)) * centre + first;
}

void CSprite::ComputeBoundingBox(SpriteRect* out, float xscale, float yscale) const {
    const float sx = std::fabs(xscale);
    const float sy = std::fabs(yscale);
    SpriteRect r;
    if (!HasEnabledNineSlice()) {
        r.left = (bbox.left - static_cast<float>(xOrigin)) * sx;
        r.right = (bbox.right + 1.0f - static_cast<float>(xOrigin)) * sx;
        r.top = (bbox.top - static_cast<float>(yOrigin)) * sy;
        r.bottom = (bbox.bottom + 1.0f - static_cast<float>(yOrigin)) * sy;
    } else {
        const CNineSliceData& n = *nineSlice;
        const float drawnW = static_cast<float>(width) * sx;
        const float drawnH = static_cast<float>(height) * sy;
        r.left = std::min(NineSliceMap(bbox.left, width, n.left, n.right, sx), drawnW);
        r.right = std::min(NineSliceMap(bbox.right + 1.0f, width, n.left, n.right, sx), drawnW);
        r.top = std::min(NineSliceMap(bbox.top, height, n.top, n.bottom, sy), drawnH);
        r.bottom = std::min(NineSliceMap(bbox.bottom + 1.0f, height, n.top, n.bottom, sy), drawnH);
        r.left -= static_cast<float>(xOrigin) * sx;
        r.right -= static_cast<float>(xOrigin) * sx;
        r.top -= static_cast<float>(yOrigin) * sy;
        r.bottom -= static_cast<float>(yOrigin) * sy;
    }
    if (xscale < 0.0f) {
        r.left = -r.left;
        r.right = -r.right;
    }
    if (yscale < 0.0f) {
        r.top = -r.top;
        r.bottom = -r.bottom;
    }
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    const float e = Collision_IsIntegerMode() ? 1.0f : 0.0f;
    r.right -= e;
    r.bottom -= e;
    *out = r;
}

// ---- The sprite table ------------------------------------------------------------------

namespace {

// Slots of sprites and the parallel owned name texts (the sprite's name points at its
// text, which never moves once made).
struct SpriteTable {
    cOwningArrayDelete<CSprite*> sprites;
    std::vector<std::unique_ptr<char[]>> names;
};

SpriteTable& Table() {
    static SpriteTable table;
    return table;
}

bool g_integerCollisionMode = false;

// An owned copy of text.
std::unique_ptr<char[]> CopyText(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(n);
    std::memcpy(copy.get(), text, n);
    return copy;
}

}  // namespace

CSprite* Sprite_Get(int32_t index) {
    if (index < 0) return nullptr;
    return Table().sprites.Get(static_cast<uint64_t>(index));
}

bool Sprite_Exists(int32_t index) {
    return Sprite_Get(index) != nullptr;
}

const char* Sprite_GetName(int32_t index) {
    const CSprite* sprite = Sprite_Get(index);
    return sprite != nullptr && sprite->name != nullptr ? sprite->name : "<undefined>";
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

int32_t Sprite_AddEmpty() {
    SpriteTable& t = Table();
    const uint64_t index = t.sprites.length;
    if (index >= INT32_MAX || !t.sprites.SetLength(index + 1)) return -1;
    char text[32];
    std::snprintf(text, sizeof text, "__newsprite%d", static_cast<int32_t>(index));
    t.names.resize(index + 1);
    t.names[index] = CopyText(text);
    auto* sprite = new CSprite();
    sprite->index = static_cast<int32_t>(index);
    sprite->name = t.names[index].get();
    t.sprites.Set(index, sprite);
    return static_cast<int32_t>(index);
}

bool Sprite_Delete(int32_t index) {
    if (!Sprite_Exists(index)) return false;
    SpriteTable& t = Table();
    t.sprites.ReleaseElement(static_cast<uint64_t>(index));
    t.names[static_cast<size_t>(index)].reset();
    return true;
}

void Sprite_ResetTable() {
    SpriteTable& t = Table();
    t.sprites.Clear();
    t.names.clear();
}

void Sprite_FreeAll() {
    Sprite_ResetTable();
}

void Collision_SetIntegerMode(bool on) {
    g_integerCollisionMode = on;
}

bool Collision_IsIntegerMode() {
    return g_integerCollisionMode;
}
