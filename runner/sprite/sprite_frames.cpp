// Run-time frames of a sprite: frame bitmaps, the textures made from them and the page
// entries that cover each texture whole.
#include <algorithm>
#include <cstring>

#include "code/console.h"
#include "code/script_error.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "sprite/sprite.h"
#include "sprite/sprite_bitmap.h"
#include "sprite/texture_table.h"

namespace {
// Entries are held as raw bytes, one after another, and moved with memcpy, so the buffers need no
// special alignment.
constexpr size_t kEntrySize = sizeof(TexturePageEntry);

// Keeping alpha wins over background removal: when both are asked for, the removal is switched
// off.
CBitmap32 CopyFrame(const CBitmap32& bitmap, bool removeBackground, bool smooth, bool keepAlpha) {
    return CBitmap32::FromPixels(bitmap.GetPixels(), bitmap.GetWidth(), bitmap.GetHeight(),
                                 !keepAlpha && removeBackground, smooth, keepAlpha);
}

// The script name of a surface format.
const char* SurfaceFormatName(int32_t format) {
    switch (format) {
        case 9: return "surface_r16float";
        case 10: return "surface_r32float";
        case 11: return "surface_rgba4unorm";
        case 12: return "surface_r8unorm";
        case 13: return "surface_rg8unorm";
        case 14: return "surface_rgba16float";
        case 15: return "surface_rgba32float";
        // Numbers outside 9 to 15 get this name, among them 6, the one format GenerateBitmapData
        // reads.
        default: return "surface_rgba8unorm";
    }
}

}  // namespace

// The results borrow the frames' pixel pointers, so they must be used before the frames are
// changed or destroyed.
std::vector<SpriteBitmap> MaskSources(const std::vector<CBitmap32>& frames) {
    std::vector<SpriteBitmap> out;
    for (const CBitmap32& f : frames)
        out.push_back({reinterpret_cast<const uint8_t*>(f.GetPixels()), f.GetWidth(), f.GetHeight()});
    return out;
}

void CSprite::LoadStrip(const CBitmap32& strip, bool removeBackground, bool smooth, int32_t frames,
                        bool keepAlpha) {
    Clear();
    transparent = removeBackground;
    this->smooth = smooth;
    frameCount = frames;
    if (!strip.IsValid()) {
        DebugConsole_Printf("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    // Every frame is at least one column wide: a count past the strip's width would make
    // frames of no pixels (and as many bitmaps as the script asked for).
    frameCount = std::clamp(frames, 1, strip.GetWidth());
    // Columns left over by the division are dropped: a strip 100 pixels wide in 3 frames gives
    // frames of 33, and the last column goes unused.
    width = strip.GetWidth() / frameCount;
    height = strip.GetHeight();
    // Background removal and smoothing are applied once to the whole strip, and the frames are cut
    // from the finished pixels.
    const CBitmap32 whole = CopyFrame(strip, removeBackground, smooth, keepAlpha);
    for (int32_t i = 0; i < frameCount; ++i) frameBitmaps.push_back(whole.CopyRect(i * width, 0, width, height));
}

bool CSprite::LoadFromPixels(const uint32_t* pixels, int32_t w, int32_t h, int32_t frames, bool isPrecise,
                             bool removeBackground, bool isSmooth, int32_t x, int32_t y, bool keepAlpha) {
    // Wrapped with no removal or smoothing and with alpha kept; the caller's choices are applied
    // later, in LoadStrip.
    const CBitmap32 strip = CBitmap32::FromPixels(pixels, w, h, false, false, true);
    // LoadStrip clears the sprite, so the settings below have to come after it, and before
    // Rebuild, whose CreateTextures reads preload.
    LoadStrip(strip, removeBackground, isSmooth, frames, keepAlpha);
    bboxMode = BBOX_MODE_AUTOMATIC;
    preload = true;
    precise = isPrecise;
    xOrigin = x;
    yOrigin = y;
    Rebuild();
    return true;
}

// Textures come first because CopyPageEntries writes their ids into the entries. Call this after
// any change to the set of frame bitmaps.
void CSprite::Rebuild() {
    CreateTextures();
    CopyPageEntries();
    UpdateBoundsFromBitmaps();
    const std::vector<SpriteBitmap> sources = MaskSources(frameBitmaps);
    BuildMasksFromBitmaps(sources.empty() ? nullptr : sources.data());
}

// Freed ids become -1, so a second call frees nothing twice. The list keeps its length;
// CreateTextures empties it.
void CSprite::FreeTextures() {
    for (int32_t& id : textures) {
        if (id >= 0) Texture_Free(id);
        id = -1;
    }
}

void CSprite::CreateTextures() {
    FreeTextures();
    // Borrowed entries already point at texture pages, so such a sprite gets no textures of its
    // own.
    if (!pageEntries.empty() && !ownsPageEntries) return;
    textures.clear();
    for (const CBitmap32& frame : frameBitmaps) {
        textures.push_back(Texture_CreateFromBitmap(&frame));
        if (preload) Texture_Prefetch(textures.back());
    }
}

void CSprite::CopyPageEntries() {
    if (!pageEntries.empty() && !ownsPageEntries) return;
    // The whole buffer is sized before any pointer into it is taken, because pageEntries points
    // inside it and a later reallocation would leave those pointers dangling.
    ownEntries.assign(frameBitmaps.size() * kEntrySize, 0);
    pageEntries.clear();
    for (size_t i = 0; i < frameBitmaps.size(); ++i) {
        TexturePageEntry e{};
        const auto w = static_cast<int16_t>(frameBitmaps[i].GetWidth());
        const auto h = static_cast<int16_t>(frameBitmaps[i].GetHeight());
        // Offsets stay zero from the initialiser, and equal source and target sizes make the scale
        // 1 when GenerateBitmapData reads the entry back.
        e.sourceWidth = e.targetWidth = e.boundingWidth = w;
        e.sourceHeight = e.targetHeight = e.boundingHeight = h;
        // A frame without a texture gets page -1.
        e.texturePage = static_cast<int16_t>(i < textures.size() ? textures[i] : -1);
        std::memcpy(ownEntries.data() + i * kEntrySize, &e, kEntrySize);
    }
    for (size_t i = 0; i < frameBitmaps.size(); ++i) pageEntries.push_back(ownEntries.data() + i * kEntrySize);
    ownsPageEntries = true;
}

void CSprite::Assign(const CSprite& source) {
    // A vector source is ignored and this sprite stays as it was.
    if (source.kind == SPRITE_KIND_VECTOR) return;
    const char* keptName = name;
    const int32_t keptIndex = index;
    Clear();
    // Name and index belong to this sprite's place in the table, not to its contents, so they
    // outlive the copy.
    name = keptName;
    index = keptIndex;
    width = source.width;
    height = source.height;
    bbox = source.bbox;
    transparent = source.transparent;
    smooth = source.smooth;
    preload = source.preload;
    bboxMode = source.bboxMode;
    precise = source.precise;
    xOrigin = source.xOrigin;
    yOrigin = source.yOrigin;
    frameCount = source.frameCount;
    cullRadius = source.cullRadius;
    // A file sprite's frames stay the data file's entries until they are read back.
    if (!source.pageEntries.empty() && !source.ownsPageEntries) pageEntries = source.pageEntries;
    frameBitmaps = source.frameBitmaps;
    // pageEntries has to be settled by now: CreateTextures looks at it to tell borrowed frames
    // from owned ones.
    CreateTextures();
    // Owned entries are built anew, since the source's pointers lead into its own buffer and its
    // entries hold its own texture ids.
    if (source.pageEntries.empty() || source.ownsPageEntries) CopyPageEntries();
    const std::vector<SpriteBitmap> sources = MaskSources(frameBitmaps);
    // Only the masks are rebuilt; the bounds were copied from the source above.
    BuildMasksFromBitmaps(sources.empty() ? nullptr : sources.data());
    if (source.nineSlice != nullptr) {
        // A separate block is made so that the two sprites don't share one nine-slice record.
        auto* copy = new CNineSliceData();
        copy->left = source.nineSlice->left;
        copy->top = source.nineSlice->top;
        copy->right = source.nineSlice->right;
        copy->bottom = source.nineSlice->bottom;
        copy->enabled = source.nineSlice->enabled;
        std::copy(std::begin(source.nineSlice->tileModes), std::end(source.nineSlice->tileModes), copy->tileModes);
        SetNineSlice(copy);
    }
}

void CSprite::Merge(const CSprite& source) {
    if (frameCount <= 0) {
        width = source.width;
        height = source.height;
    }
    // Merging works on bitmaps in memory, so both sprites need theirs; either one lacking them is
    // a script error and no frame is added.
    if (frameBitmaps.empty()) {
        Runtime_Error("sprite_merge() requires the destination sprite to have been duplicated");
        return;
    }
    if (source.frameBitmaps.empty()) {
        Runtime_Error("sprite_merge() requires the source sprite to have been duplicated");
        return;
    }
    for (const CBitmap32& frame : source.frameBitmaps) {
        frameBitmaps.push_back(frame);
        // The copy is resized, not the source's frame: merging 64x64 frames into a 32x32 sprite
        // adds 32x32 ones.
        frameBitmaps.back().Resize(width, height);
    }
    frameCount = static_cast<int32_t>(frameBitmaps.size());
    Rebuild();
}

void CSprite::SetAlphaFromSprite(const CSprite& source) {
    if (source.frameCount <= 0) return;
    // With borrowed entries CreateTextures would return early, and the new alpha would never reach
    // a texture.
    if (!pageEntries.empty() && !ownsPageEntries) {
        Runtime_Error("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return;
    }
    if (!source.pageEntries.empty() && !source.ownsPageEntries) {
        Runtime_Error("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    if (source.frameBitmaps.empty()) return;
    // Source frames repeat when there are fewer of them: five frames here and two in the source
    // use 0, 1, 0, 1, 0. The empty check above keeps the modulo from dividing by zero.
    for (size_t i = 0; i < frameBitmaps.size(); ++i)
        frameBitmaps[i].SetAlphaFromBitmap(source.frameBitmaps[i % source.frameBitmaps.size()]);
    // Textures and entries are renewed, while the bounds and masks stay as they were.
    CreateTextures();
    CopyPageEntries();
}

// Rebuilds the frame bitmaps by reading each frame's rectangle back from its texture page. A
// failure part way leaves just the frames read so far, so callers must go by the result.
bool CSprite::GenerateBitmapData() {
    if (kind == SPRITE_KIND_VECTOR) return false;
    frameBitmaps.clear();
    for (int32_t f = 0; f < frameCount; ++f) {
        const uint8_t* bytes = GetPageEntry(f);
        if (bytes == nullptr) return false;
        TexturePageEntry e;
        std::memcpy(&e, bytes, kEntrySize);
        const TextureEntry* texture = Texture_Get(e.texturePage, false, true, true, false);
        if (texture == nullptr || texture->borrowed || texture->deviceTexture == nullptr) return false;
        // The rows below are copied at 4 bytes a pixel, so other formats are refused.
        if (texture->deviceTexture->format != 6) {
            Runtime_Error("GenerateBitmapData() - can't use texture with format %s, must be %s",
                          SurfaceFormatName(texture->deviceTexture->format), "surface_rgba8unorm");
            return false;
        }
        if (e.sourceWidth <= 0 || e.sourceHeight <= 0) return false;
        const std::unique_ptr<uint8_t[]> rect =
            GR_Texture_ReadRect(texture->deviceTexture, e.sourceX, e.sourceY, e.sourceWidth, e.sourceHeight);
        if (rect == nullptr) return false;
        // A page may hold a frame smaller than it is drawn. A source 32 wide with a target of 64
        // gives scale 2, so a bounding width of 128 makes a bitmap 64 wide. The scale comes from
        // the widths alone and is at least 1, which keeps the divisions valid.
        const int32_t scale = std::max(e.targetWidth / e.sourceWidth, 1);
        CBitmap32 frame(std::max(e.boundingWidth / scale, 1), std::max(e.boundingHeight / scale, 1), 0);
        // The source rectangle may not fill the frame; pixels outside it stay zero. GetSize is in
        // bytes, hence the division by 4.
        std::fill(frame.GetPixels(), frame.GetPixels() + frame.GetSize() / 4, 0u);
        const int32_t left = e.targetX / scale, top = e.targetY / scale;
        for (int32_t y = 0; y < e.sourceHeight && top + y < frame.GetHeight(); ++y) {
            // Clips the row at the right edge: at left 10 in a frame 40 wide, a source 32 wide
            // copies 30 pixels. Rows with a negative offset are skipped.
            const int32_t n = std::min<int32_t>(e.sourceWidth, frame.GetWidth() - left);
            if (n <= 0 || top + y < 0 || left < 0) continue;
            std::memcpy(frame.GetPixels() + size_t(top + y) * size_t(frame.GetWidth()) + size_t(left),
                        rect.get() + size_t(y) * size_t(e.sourceWidth) * 4, size_t(n) * 4);
        }
        frameBitmaps.push_back(std::move(frame));
    }
    return true;
}

void CSprite::CreateFromBitmap(const CBitmap32& bitmap, bool isPrecise, bool removeBackground, bool isSmooth,
                               bool isPreload, int32_t x, int32_t y, bool keepAlpha) {
    const char* keptName = name;
    const int32_t keptIndex = index;
    Clear();
    name = keptName;
    index = keptIndex;
    CBitmap32 frame = CopyFrame(bitmap, removeBackground, isSmooth, keepAlpha);
    // An invalid bitmap leaves a cleared sprite that still has its name and index.
    if (!frame.IsValid()) return;
    width = frame.GetWidth();
    height = frame.GetHeight();
    frameCount = 1;
    bboxMode = BBOX_MODE_AUTOMATIC;
    precise = isPrecise;
    transparent = removeBackground;
    smooth = isSmooth;
    preload = isPreload;
    xOrigin = x;
    yOrigin = y;
    frameBitmaps.push_back(std::move(frame));
    Rebuild();
}

void CSprite::AddFromBitmap(const CBitmap32& bitmap, bool removeBackground, bool isSmooth, bool keepAlpha) {
    CBitmap32 frame = CopyFrame(bitmap, removeBackground, isSmooth, keepAlpha);
    // Here the check comes before any change, so a bad bitmap leaves the existing frames alone.
    if (!frame.IsValid()) return;
    // The first frame sets the sprite's size, and later ones are resized to match it.
    if (frameCount <= 0) {
        width = frame.GetWidth();
        height = frame.GetHeight();
    }
    frame.Resize(width, height);
    frameBitmaps.push_back(std::move(frame));
    frameCount = static_cast<int32_t>(frameBitmaps.size());
    // Dropping the old entries marks the frames as the sprite's own. If borrowed ones stayed,
    // CreateTextures and CopyPageEntries would both return early and the new frame would get no
    // texture.
    ownEntries.clear();
    pageEntries.clear();
    ownsPageEntries = false;
    Rebuild();
}

// Hands the caller a new bitmap to own, or null for a vector sprite, a frame out of range or an
// invalid bitmap. The sign is tested before the cast, which would turn -1 into a huge index.
std::unique_ptr<CBitmap32> CSprite::GetFrameBitmap(int32_t frame) const {
    if (kind == SPRITE_KIND_VECTOR || frame < 0 || static_cast<size_t>(frame) >= frameBitmaps.size())
        return nullptr;
    const CBitmap32& b = frameBitmaps[static_cast<size_t>(frame)];
    if (!b.IsValid()) return nullptr;
    return std::make_unique<CBitmap32>(b);
}
