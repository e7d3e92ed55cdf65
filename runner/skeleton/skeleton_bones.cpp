// Bones and slots of a skeleton state exposed to scripts: bone setup data and state read
// into and written from ds_maps, slot colours and alphas, and the slot list.
#include <algorithm>
#include <cmath>

#include "code/value.h"
#include "skeleton/skeleton_instance.h"
#include "support/ds_common.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"

namespace {

constexpr float kRadDeg = 180.0f / 3.14159265358979f;

// FindBone and FindSlot take a std::string, which must not be built from a null pointer, so a null
// name becomes "".
const char* Text(const char* s) {
    return s != nullptr ? s : "";
}

// The map entry's value as a real; false when the key is missing.
bool ReadReal(CDS_Map* map, const char* key, float* out) {
    // The key is a temporary script string; it is destroyed straight after the lookup so that the
    // early return for a missing key does not leak it.
    RValue k{};
    Value_MakeString(&k, key);
    const CDS_MapEntry* e = map->FindValue(&k);
    Value_Destroy(&k);
    // A missing key leaves *out as it was. SetBoneData and SetBoneState ignore the result and rely
    // on this, so a map may hold just the keys a script wants to change.
    if (e == nullptr) return false;
    *out = static_cast<float>(Value_AsReal(&e->value));
    return true;
}

void Put(int32_t map, const char* key, double real) {
    DsMap_AddRealChecked(map, key, real);
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

// Reads the setup pose, not the animated one; GetBoneState gives the live values. Both checks come
// before the Clear, so a false return leaves the map's contents alone.
bool CSkeletonInstance::GetBoneData(const char* bone, int32_t map) const {
    DsMutexGuard lock;
    const int32_t index = data != nullptr ? data->FindBone(Text(bone)) : -1;
    CDS_Map* m = DsMap_Find(map);
    if (index < 0 || m == nullptr) return false;
    m->Clear();
    const SkBoneData& b = data->bones[static_cast<size_t>(index)];
    Put(map, "length", b.length);
    Put(map, "x", b.x);
    Put(map, "y", b.y);
    Put(map, "angle", b.rotation);
    Put(map, "xscale", b.scaleX);
    Put(map, "yscale", b.scaleY);
    // A root gets an empty "parent" here, while GetBoneState leaves the key out for a root.
    DsMap_AddStringChecked(map, "parent",
                           b.parent >= 0 ? data->bones[static_cast<size_t>(b.parent)].name.c_str() : "");
    return true;
}

// Writes the keys that are present into the setup data; "parent" is not read back, so the
// hierarchy stays fixed. The local values in a live SkBone are separate fields and are not touched
// here.
bool CSkeletonInstance::SetBoneData(const char* bone, int32_t map) {
    DsMutexGuard lock;
    const int32_t index = data != nullptr ? data->FindBone(Text(bone)) : -1;
    CDS_Map* m = DsMap_Find(map);
    if (index < 0 || m == nullptr) return false;
    // Setup data is shared by every state of the sprite, as scripts expect.
    auto& b = const_cast<SkBoneData&>(data->bones[static_cast<size_t>(index)]);
    ReadReal(m, "length", &b.length);
    ReadReal(m, "x", &b.x);
    ReadReal(m, "y", &b.y);
    ReadReal(m, "angle", &b.rotation);
    ReadReal(m, "xscale", &b.scaleX);
    ReadReal(m, "yscale", &b.scaleY);
    return true;
}

// Reports the local values and, beside them, the world transform as it was last computed. Nothing
// is recomputed here, so local values written since then do not show in the world entries.
bool CSkeletonInstance::GetBoneState(const char* bone, int32_t map) const {
    DsMutexGuard lock;
    const int32_t index = skeleton != nullptr ? skeleton->FindBone(Text(bone)) : -1;
    CDS_Map* m = DsMap_Find(map);
    if (index < 0 || m == nullptr) return false;
    m->Clear();
    const SkBone& b = skeleton->bones[static_cast<size_t>(index)];
    Put(map, "x", b.x);
    Put(map, "y", b.y);
    Put(map, "angle", b.rotation);
    Put(map, "xscale", b.scaleX);
    Put(map, "yscale", b.scaleY);
    Put(map, "worldX", b.worldX);
    Put(map, "worldY", b.worldY);
    // The bone's x axis in world space is the matrix column (a, c) and its y axis is (b, d). The
    // angles are the directions of these columns and the scales their lengths: a = 3, c = 4 gives
    // worldScaleX 5 and worldAngleX of about 53.13.
    Put(map, "worldAngleX", std::atan2(b.c, b.a) * kRadDeg);
    Put(map, "worldAngleY", std::atan2(b.d, b.b) * kRadDeg);
    Put(map, "worldScaleX", std::sqrt(b.a * b.a + b.c * b.c));
    Put(map, "worldScaleY", std::sqrt(b.b * b.b + b.d * b.d));
    // The rotation the world transform was made from, after constraints; it can differ from
    // "angle", which is the local value before them.
    Put(map, "appliedAngle", b.appliedRotation);
    if (b.parent >= 0)
        DsMap_AddStringChecked(map, "parent",
                               skeleton->bones[static_cast<size_t>(b.parent)].data->name.c_str());
    return true;
}

// Writes local rotation and scale directly, then takes the position from either the world pair or
// the local pair, never both. The world matrix itself is not remade here.
bool CSkeletonInstance::SetBoneState(const char* bone, int32_t map) {
    DsMutexGuard lock;
    const int32_t index = skeleton != nullptr ? skeleton->FindBone(Text(bone)) : -1;
    CDS_Map* m = DsMap_Find(map);
    if (index < 0 || m == nullptr) return false;
    SkBone& b = skeleton->bones[static_cast<size_t>(index)];
    ReadReal(m, "angle", &b.rotation);
    ReadReal(m, "xscale", &b.scaleX);
    ReadReal(m, "yscale", &b.scaleY);
    // The current world position is the default, so absent world keys count as unchanged and the
    // local "x" and "y" are used.
    float wx = b.worldX, wy = b.worldY;
    ReadReal(m, "worldX", &wx);
    ReadReal(m, "worldY", &wy);
    // A map filled by GetBoneState carries world values too, so they count as a request only when
    // they moved by more than 0.01. With worldX at 100, an entry of 100.005 keeps the local
    // branch, while 100.5 on one axis is enough to place the bone by its world position and ignore
    // "x" and "y".
    if (std::fabs(wx - b.worldX) <= 0.01f && std::fabs(wy - b.worldY) <= 0.01f) {
        ReadReal(m, "x", &b.x);
        ReadReal(m, "y", &b.y);
    } else {
        const SkBone& space = b.parent >= 0 ? skeleton->bones[static_cast<size_t>(b.parent)] : b;
        space.WorldToLocal(wx, wy, &b.x, &b.y);
    }
    return true;
}

float CSkeletonInstance::GetSlotAlpha(const char* slot) const {
    const int32_t index = skeleton != nullptr ? skeleton->FindSlot(Text(slot)) : -1;
    return index < 0 ? 1.0f : skeleton->slots[static_cast<size_t>(index)].color.a;
}

// Packs the colour with red in the low byte, then green, then blue, and the top byte set to 0xFF
// whatever the slot's alpha. Channels are truncated: r = 1, g = 0.5, b = 0 gives 127 for green and
// 0xFF007FFF in all. An unknown slot reads as white.
uint32_t CSkeletonInstance::GetSlotColour(const char* slot) const {
    const int32_t index = skeleton != nullptr ? skeleton->FindSlot(Text(slot)) : -1;
    if (index < 0) return 0xFFFFFFFFu;
    const SkColor& c = skeleton->slots[static_cast<size_t>(index)].color;
    // Clamping comes before the cast because converting a negative float to an unsigned integer is
    // undefined, and a value above 1 would spill into the next channel.
    const auto r = static_cast<uint32_t>(Clamp01(c.r) * 255), g = static_cast<uint32_t>(Clamp01(c.g) * 255);
    const auto b = static_cast<uint32_t>(Clamp01(c.b) * 255);
    return 0xFF000000u | b << 16 | g << 8 | r;
}

// Takes the same byte order as GetSlotColour. The top byte is ignored and the slot's alpha stays
// as it is; SetSlotAlpha changes that, without clamping.
void CSkeletonInstance::SetSlotColour(const char* slot, uint32_t colour) {
    const int32_t index = skeleton != nullptr ? skeleton->FindSlot(Text(slot)) : -1;
    if (index < 0) return;
    SkColor& c = skeleton->slots[static_cast<size_t>(index)].color;
    c.r = (colour & 0xff) / 255.0f;
    c.g = ((colour >> 8) & 0xff) / 255.0f;
    c.b = ((colour >> 16) & 0xff) / 255.0f;
}

void CSkeletonInstance::SetSlotAlpha(const char* slot, float alpha) {
    const int32_t index = skeleton != nullptr ? skeleton->FindSlot(Text(slot)) : -1;
    if (index >= 0) skeleton->slots[static_cast<size_t>(index)].color.a = alpha;
}

// Appends one new map per slot, in slot order rather than draw order, and does not clear the list
// first. Each map goes into the list as its index, a plain real.
void CSkeletonInstance::ListSlots(int32_t list) const {
    if (skeleton == nullptr) return;
    DsMutexGuard lock;
    CDS_List* l = DsList_Find(list);
    if (l == nullptr) return;
    for (const SkSlot& s : skeleton->slots) {
        if (s.data == nullptr) continue;
        const int32_t map = DsMap_Create(0);
        DsMap_AddStringChecked(map, "name", s.data->name.c_str());
        DsMap_AddStringChecked(map, "bone", data->bones[static_cast<size_t>(s.data->bone)].name.c_str());
        DsMap_AddStringChecked(map, "attachment",
                               s.attachment != nullptr ? s.attachment->name.c_str() : "(none)");
        RValue v{};
        Value_InitReal(&v, map);
        l->AddTaken(&v);
    }
}
