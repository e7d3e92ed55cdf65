/*
 * Keeps the sprite record: its reset, the page entry of a frame, the link to its nine-slice
 * struct, and the cull radius and bounding box worked out from size, origin and scale. The
 * nine-slice struct belongs to the garbage collector, so a root proxy stands in for the sprite and
 * marks the struct while the sprite points to it. The bounding box also depends on an integer-mode
 * flag shared by all sprites.
 */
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
#include "sprite/nineslice_properties.h"
#include "timeline/sequence.h"
#include "timeline/sequence_base.h"

// ---- Nine-slice settings ------------------------------------------------------------------

CNineSliceData::CNineSliceData() : QBObjectBase(0, VALUE_UNSET) {
    Object_Register(this, OBJECT_KIND_NINE_SLICE);
    NineSliceProperties_Setup(this);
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
    // The field is read at marking time, so a replaced struct is followed without making a new
    // proxy.
    const auto* sprite = static_cast<const CSprite*>(structure);
    if (sprite->nineSlice != nullptr) GC_MarkObject(sprite->nineSlice, false);
}

CSprite::CSprite() = default;

// Clear also detaches the proxy, which holds a plain pointer to this sprite; left attached, it
// would have the collector read a destroyed record.
CSprite::~CSprite() {
    Clear();
}

void CSprite::Clear() {
    FreeVectorData();
    SetNineSlice(nullptr);
    if (sequence != nullptr) {
        SequenceObject_Release(sequence);
        sequence = nullptr;
    }
    FreeTextures();
    frameBitmaps.clear();
    textures.clear();
    pageEntries.clear();
    ownEntries.clear();
    ownsPageEntries = false;
    FreeMasks();
    SetFileMasks(nullptr, 0);
    perFrameMasks = true;
    frameCount = 0;
    width = height = 1;
    xOrigin = yOrigin = 0;
    bbox = SpriteRect{};
    bboxMode = BBOX_MODE_AUTOMATIC;
    transparent = true;
    smooth = false;
    preload = true;
    precise = true;
    rotatedBox = false;
    playbackSpeedType = 0;
    kind = SPRITE_KIND_BITMAP;
    vectorFromFile = false;
    cullRadius = 0;
    name = nullptr;
    index = -1;
}

// The radius is the distance from the origin to the farthest corner, rounded up. A 64 x 32 sprite
// with its origin at (32, 16) gives sqrt(1024 + 256), about 35.8, so 36.
void CSprite::UpdateCullRadius() {
    const float corners[4][2] = {{0.0f, 0.0f},
                                 {static_cast<float>(width), 0.0f},
                                 {0.0f, static_cast<float>(height)},
                                 {static_cast<float>(width), static_cast<float>(height)}};
    float largest = 0.0f;
    for (const auto& c : corners) {
        const float dx = c[0] - static_cast<float>(xOrigin), dy = c[1] - static_cast<float>(yOrigin);
        largest = std::max(largest, std::ceil(std::sqrt(dx * dx + dy * dy)));
    }
    // The limit is the largest float below 2^31. Converting a float beyond the int32 range is
    // undefined, so such sizes are held at INT32_MAX.
    cullRadius = largest < 2147483520.0f ? static_cast<int32_t>(largest) : INT32_MAX;
}

const uint8_t* CSprite::GetPageEntry(int32_t frame) const {
    if (kind == SPRITE_KIND_VECTOR || frameCount <= 0 || pageEntries.empty()) return nullptr;
    // A skeleton sprite reports far more frames than it holds entries: wrap by the entries.
    const auto count =
        static_cast<int32_t>(std::min<size_t>(pageEntries.size(), static_cast<size_t>(frameCount)));
    // The remainder takes the sign of frame, so with four entries frame -1 gives -1 and is moved
    // up to 3, the last one.
    int32_t f = frame % count;
    if (f < 0) f += count;
    return pageEntries[static_cast<size_t>(f)];
}

void CSprite::SetNineSlice(CNineSliceData* data) {
    // The struct is never destroyed here: scripts may hold it and several sprites may
    // share it, so only the collector knows when it is no longer used.
    nineSlice = data;
    if (data != nullptr) {
        // One proxy serves the sprite for as long as it has a struct. The write barrier tells the
        // collector about the new reference.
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
    // Size 100, margins 10 and 20, scale 2: drawn is 200, centre 170 and farStart 80. Then v = 45
    // maps to 35 / 70 * 170 + 10 = 95, and v = 90 to 10 + 10 + 170 = 190.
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
    // The box is worked out with unsigned scales and mirrored afterwards, because the nine-slice
    // mapping takes drawn sizes that are not negative.
    const float sx = std::fabs(xscale);
    const float sy = std::fabs(yscale);
    SpriteRect r;
    if (!HasEnabledNineSlice()) {
        r.left = (bbox.left - static_cast<float>(xOrigin)) * sx;
        // bbox.right is the last pixel inside the box, so 1 is added to reach its outer edge.
        r.right = (bbox.right + 1.0f - static_cast<float>(xOrigin)) * sx;
        r.top = (bbox.top - static_cast<float>(yOrigin)) * sy;
        r.bottom = (bbox.bottom + 1.0f - static_cast<float>(yOrigin)) * sy;
    } else {
        const CNineSliceData& n = *nineSlice;
        const float drawnW = static_cast<float>(width) * sx;
        const float drawnH = static_cast<float>(height) * sy;
        // When the drawn size is smaller than the two margins together, the far margin can map
        // past the end, so the edges are capped at the drawn size.
        r.left = std::min(NineSliceMap(bbox.left, width, n.left, n.right, sx), drawnW);
        r.right = std::min(NineSliceMap(bbox.right + 1.0f, width, n.left, n.right, sx), drawnW);
        r.top = std::min(NineSliceMap(bbox.top, height, n.top, n.bottom, sy), drawnH);
        r.bottom = std::min(NineSliceMap(bbox.bottom + 1.0f, height, n.top, n.bottom, sy), drawnH);
        // The origin scales with the whole sprite and does not go through the margins.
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
    // A negative scale has turned the edges round. For pixels 0 to 31, origin 16 and scale -2, the
    // edges -32 and 32 become 32 and -32 and are put back in order here.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    // Integer mode makes the far edges inclusive again, turning 32 into 31. This comes after the
    // swap so that the 1 is taken from the true right and bottom.
    const float e = Collision_IsIntegerMode() ? 1.0f : 0.0f;
    r.right -= e;
    r.bottom -= e;
    *out = r;
}

// ---- Shared options ----------------------------------------------------------------------

static bool g_integerCollisionMode = false;

// Takes effect at the next ComputeBoundingBox; boxes already handed out keep their values.
void Collision_SetIntegerMode(bool on) {
    g_integerCollisionMode = on;
}

bool Collision_IsIntegerMode() {
    return g_integerCollisionMode;
}
