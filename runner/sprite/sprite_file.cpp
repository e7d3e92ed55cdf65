/*
 * Turns image, skeleton and vector files named by the game into sprites in the sprite table.
 * Sprite_AddFromFile and Sprite_Replace pass web addresses to the download code and hand other
 * names to CSprite::LoadFromFile, which tries a skeleton, then vector data, then picks an image
 * decoder by the leading bytes. Decoded pixels go through CSprite::LoadFromPixels, which cuts the
 * strip into frames. As a load may clear the sprite record, its table name and index are put back
 * afterwards, and a failed add removes the slot it appended.
 */
#include "sprite/sprite_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "image/image_gif.h"
#include "image/image_jpeg.h"
#include "image/image_limits.h"
#include "image/image_png.h"
#include "object/instance.h"
#include "room/room.h"
#include "room/room_state.h"
#include "skeleton/sk_skeleton.h"
#include "skeleton/skeleton_load.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "sprite/sprite_download.h"
#include "support/load_save.h"

namespace {

bool EndsWithNoCase(const char* name, const char* suffix) {
    const size_t n = std::strlen(name), m = std::strlen(suffix);
    if (n < m) return false;
    for (size_t i = 0; i < m; ++i) {
        const char a = name[n - m + i], b = suffix[i];
        // tolower is defined only for unsigned char values and EOF, so a negative char from a
        // non-ASCII name has to be cast first.
        if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b)))
            return false;
    }
    return true;
}

// Where a file the game names lives: the save area first, then the bundle.
bool GameFileExists(const char* name) {
    return LoadSave_SaveFileExists(name) || LoadSave_FileExists(name);
}

// Searches in the same order as GameFileExists, so a save file hides a bundle file of the same
// name. Null, with size unwritten, when neither place has it.
LoadSaveBlock ReadGameFile(const char* name, int32_t* size) {
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, size);
    if (LoadSave_FileExists(name)) return LoadSave_ReadBundleFile(name, size);
    return nullptr;
}

// Widens the running box by the points (x, y pairs).
void Extend(const float* xy, size_t count, float* box) {
    for (size_t i = 0; i + 1 < count; i += 2) {
        box[0] = std::min(box[0], xy[i]);
        box[1] = std::min(box[1], xy[i + 1]);
        box[2] = std::max(box[2], xy[i]);
        box[3] = std::max(box[3], xy[i + 1]);
    }
}

// The box (min x, min y, max x, max y) of the region and mesh attachments the skeleton
// shows; false when it shows none.
bool AttachmentBounds(const SkSkeleton& skeleton, float* box) {
    // The box starts inside out, so the first point sets both its low and high sides. If nothing
    // is shown it stays that way, and callers must go by the result instead.
    box[0] = box[1] = 2147483648.0f;
    box[2] = box[3] = -2147483648.0f;
    bool any = false;
    std::vector<float> world;
    for (const SkSlot* slot : skeleton.drawOrder) {
        const SkAttachment* a = slot->attachment;
        if (a == nullptr || (a->type != SK_ATTACHMENT_REGION && a->type != SK_ATTACHMENT_MESH)) continue;
        if (a->type == SK_ATTACHMENT_REGION) {
            float corners[8];
            SkRegion_ComputeWorldVertices(*a, skeleton.bones[static_cast<size_t>(slot->data->bone)], corners);
            Extend(corners, 8, box);
        } else {
            // The length counts floats, two to a point; a negative one becomes an empty buffer
            // instead of a huge size_t.
            world.assign(static_cast<size_t>(std::max(a->worldVerticesLength, 0)), 0.0f);
            SkVertices_ComputeWorldVertices(*a, skeleton, *slot, world.data());
            Extend(world.data(), world.size(), box);
        }
        any = true;
    }
    return any;
}

// The size the skeleton shows in its setup pose, else with the first skin that shows an
// attachment; false when no skin shows one.
bool SkeletonSize(const CSkeletonSprite& data, int32_t* width, int32_t* height) {
    SkSkeleton skeleton(data.data.get());
    skeleton.SetToSetupPose();
    // The bounds are taken from world positions, so the transforms are refreshed after each change
    // of pose or skin and before measuring.
    skeleton.UpdateWorldTransform();
    float box[4];
    bool found = AttachmentBounds(skeleton, box);
    // Skins are tried in order only when the setup pose shows nothing, and the first one that
    // shows an attachment ends the search.
    for (size_t i = 0; !found && i < data.data->skins.size(); ++i) {
        skeleton.SetSkin(data.data->skins[i].get());
        skeleton.SetSlotsToSetupPose();
        skeleton.UpdateWorldTransform();
        found = AttachmentBounds(skeleton, box);
        // Sizes found through a skin drop their fractions before the subtraction. A box from -10.6
        // to 20.7 becomes -10 to 20, a width of 30, while the setup pose path would make 31.3 +
        // 0.5, cut to 31.
        for (float& v : box) v = std::trunc(v);
    }
    if (!found) return false;
    *width = static_cast<int32_t>(box[2] - box[0] + 0.5f);
    *height = static_cast<int32_t>(box[3] - box[1] + 0.5f);
    return true;
}

// A ".json" name as a skeleton sprite (built aside, so a refused one leaves the sprite as
// it was); false when its files are missing or refused.
bool LoadSkeleton(CSprite& sprite, const char* name) {
    CSprite built;
    if (!Skeleton_LoadSpriteFiles(&built, name) || built.skeleton == nullptr || !built.skeleton->IsValid())
        return false;
    int32_t w = sprite.width, h = sprite.height;
    const bool sized = SkeletonSize(*built.skeleton, &w, &h);
    // Nothing after this point can refuse the load, so the old contents are given up only now.
    sprite.Clear();
    sprite.skeleton = std::move(built.skeleton);
    sprite.kind = SPRITE_KIND_SKELETON;
    sprite.frameCount = SPRITE_SKELETON_FRAME_COUNT;
    if (sized) {
        sprite.width = w;
        sprite.height = h;
    }
    return true;
}

// Loads the file into the sprite at index, which keeps its table name and index (a load
// clears the record first).
bool LoadKeepingName(int32_t index, const char* file, const SpriteLoadOptions& options) {
    // The slot must already hold a sprite, as the pointer is used unchecked; both callers fill it
    // first.
    CSprite* sprite = Sprite_Get(index);
    const char* name = sprite->name;
    const bool loaded = sprite->LoadFromFile(file, options);
    // Name and index are restored whether or not the load worked, since a failed one may have
    // cleared them too.
    sprite->name = name;
    sprite->index = index;
    return loaded;
}

// Gives back a slot appended for a load that failed: the table is as it was before.
void GiveBack(int32_t index) {
    // Fits only the last slot: cutting the table to this length drops whatever lies above index.
    Sprite_Delete(index);
    Sprite_SetTableLength(index);
}

// The PNG's size is checked on its header before the decoder makes a block for it.
std::unique_ptr<uint32_t[]> DecodePng(const uint8_t* bytes, size_t size, int32_t* w, int32_t* h) {
    // The sizes are written from the header here and replaced after decoding, so a null result can
    // still come with sizes filled in.
    if (!PNG_GetSize(bytes, size, w, h) || !Image_OutsideSizeAllowed(*w, *h)) return nullptr;
    PngDecoder decoder(bytes, size);
    if (!ReadPNG(&decoder)) return nullptr;
    *w = decoder.width;
    *h = decoder.height;
    // A member of a local object is not moved by a plain return, so the move is spelled out.
    return std::move(decoder.pixels);
}

// The GIF's logical screen, the pixels the decoder makes, is checked on its header.
std::unique_ptr<uint32_t[]> DecodeGif(const uint8_t* bytes, size_t size, int32_t* w, int32_t* h) {
    // Width and height are little-endian 16-bit values in bytes 6 to 9, hence the minimum of 10
    // bytes. Bytes 0x40 0x01 read as 64 + 256 = 320.
    if (size < 10 || !Image_OutsideSizeAllowed(bytes[6] | bytes[7] << 8, bytes[8] | bytes[9] << 8))
        return nullptr;
    return ReadGIF(bytes, size, w, h);
}

// Decodes the bytes with a decoder that hands its pixels over, then splits them into frames.
using PixelDecoder = std::unique_ptr<uint32_t[]> (*)(const uint8_t*, size_t, int32_t*, int32_t*);
bool LoadDecoded(CSprite& sprite, PixelDecoder decode, const uint8_t* bytes, size_t size,
                 const SpriteLoadOptions& o) {
    int32_t w = 0, h = 0;
    const std::unique_ptr<uint32_t[]> pixels = bytes != nullptr ? decode(bytes, size, &w, &h) : nullptr;
    // Leaving here keeps the sprite as it was, because LoadFromPixels is the first step that
    // changes it.
    if (pixels == nullptr) return false;
    return sprite.LoadFromPixels(pixels.get(), w, h, o.frames, o.precise, o.removeBackground, o.smooth,
                                 o.xOrigin, o.yOrigin, o.keepAlpha);
}

}  // namespace

// Each test checks the length before it reads, so a short block falls through to Unknown. "GIF8"
// matches both GIF87a and GIF89a.
SpriteImageKind SpriteImage_Kind(const uint8_t* b, size_t n) {
    if (b == nullptr) return SpriteImageKind::Unknown;
    if (n >= 4 && std::memcmp(b, "GIF8", 4) == 0) return SpriteImageKind::Gif;
    if (n >= 4 && b[0] == 0x89 && std::memcmp(b + 1, "PNG", 3) == 0) return SpriteImageKind::Png;
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return SpriteImageKind::Jpeg;
    return SpriteImageKind::Unknown;
}

std::unique_ptr<uint32_t[]> SpriteImage_Decode(const uint8_t* bytes, size_t size, int32_t* width,
                                               int32_t* height) {
    switch (SpriteImage_Kind(bytes, size)) {
        case SpriteImageKind::Png:
            return DecodePng(bytes, size, width, height);
        case SpriteImageKind::Jpeg:
            return ReadJPEG(bytes, size, width, height);
        case SpriteImageKind::Gif:
            return DecodeGif(bytes, size, width, height);
        case SpriteImageKind::Unknown:
            break;
    }
    return nullptr;
}

// Goes straight to the PNG decoder without asking SpriteImage_Kind, so the caller chooses the
// format.
bool CSprite::LoadFromPNG(const uint8_t* bytes, size_t size, const SpriteLoadOptions& o) {
    return LoadDecoded(*this, DecodePng, bytes, size, o);
}

bool CSprite::LoadFromJPEG(const uint8_t* bytes, size_t size, const SpriteLoadOptions& o) {
    return LoadDecoded(*this, ReadJPEG, bytes, size, o);
}

bool CSprite::LoadFromGIF(const uint8_t* bytes, size_t size, const SpriteLoadOptions& o) {
    return LoadDecoded(*this, DecodeGif, bytes, size, o);
}

bool CSprite::LoadFromFile(const char* name, const SpriteLoadOptions& options) {
    if (name == nullptr) return false;
    // A refused skeleton falls through, and the same file is then judged as an image by its bytes.
    if (std::strlen(name) > 4 && EndsWithNoCase(name, ".json") && LoadSkeleton(*this, name)) return true;
    if (EndsWithNoCase(name, ".qbs")) {
        // The old contents go before the vector load is tried, whatever it returns; only the
        // origin is used from the options.
        Clear();
        return LoadVectorFromFile(name, options.xOrigin, options.yOrigin);
    }
    int32_t size = 0;
    const LoadSaveBlock file = ReadGameFile(name, &size);
    if (file == nullptr) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.get());
    const auto n = static_cast<size_t>(size);
    // The extension plays no part here: PNG data in a file named ".jpg" still reaches the PNG
    // decoder.
    switch (SpriteImage_Kind(bytes, n)) {
        case SpriteImageKind::Gif:
            return LoadFromGIF(bytes, n, options);
        case SpriteImageKind::Png:
            return LoadFromPNG(bytes, n, options);
        case SpriteImageKind::Jpeg:
            return LoadFromJPEG(bytes, n, options);
        case SpriteImageKind::Unknown:
            break;
    }
    return false;
}

bool Sprite_IsWebAddress(const char* name) {
    return name != nullptr &&
           (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

// Instances refer to the sprite by index, so they don't notice when the image behind that index
// changes. Without a current room there is nothing to do.
void Sprite_RefreshInstances(int32_t sprite) {
    if (g_CurrentRoom == nullptr) return;
    for (InstanceList* list : {&g_CurrentRoom->activeList, &g_CurrentRoom->deactivatedList}) {
        for (CInstance* i = list->first; i != nullptr; i = i->next) {
            if (i->spriteIndex != sprite) continue;
            i->instanceFlags |= INSTANCE_FLAG_BBOX_STALE;
            i->MarkCollisionDirty();
        }
    }
}

int32_t Sprite_AddFromFile(const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth,
                           bool preload, int32_t xOrigin, int32_t yOrigin, bool placeholder) {
    if (name == nullptr) return -1;
    const int32_t index = Sprite_AddEmpty();
    if (index < 0) return -1;
    // keepAlpha is the opposite of removeBackground: the file's own alpha is kept unless the
    // background is to be removed.
    const SpriteLoadOptions options{frames,  precise, removeBackground, smooth,
                                    xOrigin, yOrigin, !removeBackground};
    if (Sprite_IsWebAddress(name)) {
        // The index goes back to the caller before the image has arrived, so a failed download
        // can't show up as -1 here.
        Sprite_StartDownload(index, name, options, preload, placeholder);
        return index;
    }
    // The slot was just appended and is therefore the last one, which is what GiveBack relies on.
    if (!GameFileExists(name) || !LoadKeepingName(index, name, options)) {
        GiveBack(index);
        return -1;
    }
    return index;
}

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBackground,
                    bool smooth, bool preload, int32_t xOrigin, int32_t yOrigin) {
    if (index < 0 || index >= Sprite_GetCount() || name == nullptr) return false;
    const SpriteLoadOptions options{frames,  precise, removeBackground, smooth,
                                    xOrigin, yOrigin, !removeBackground};
    char text[32];
    // Used only to name a sprite put in an empty slot: index 12 gives "__newsprite12". The longest
    // result, 11 characters, 10 digits and the terminator, takes 22 of the 32 bytes.
    std::snprintf(text, sizeof text, "__newsprite%d", index);
    if (Sprite_IsWebAddress(name)) {
        if (Sprite_Get(index) == nullptr) Sprite_Put(index, new CSprite(), text);
        Sprite_StartDownload(index, name, options, preload, false);
        return false;
    }
    // Checked before the slot is filled, so a missing file leaves an empty slot empty.
    if (!GameFileExists(name)) return false;
    if (Sprite_Get(index) == nullptr) Sprite_Put(index, new CSprite(), text);
    const bool loaded = LoadKeepingName(index, name, options);
    // Runs after a failed load as well, since the sprite may have been cleared by then and the
    // instances' boxes would be out of date.
    Sprite_RefreshInstances(index);
    return loaded;
}
