// Sprites: the image assets that instances show and collide with, and the one table
// that holds every sprite by index. This unit holds the record with the fields the
// instance and collision code read (size, origin, bounding box, frame count, kind,
// playback speed, sequence, nine-slice data), the nine-slice settings struct, the
// sprite's scaled bounding box, the frames' texture-page entries, and the table's lookups
// and life cycle. The SPRT chunk reader is sprite/sprite_chunk.h.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code/object.h"
#include "image/bitmap32.h"
#include "script/image_reader.h"
#include "sprite/sprite_mask.h"

class CInstance;
class CSprite;
class CSkeletonSprite;
// Frees a skeleton sprite's data (defined with the skeleton runtime).
struct SkeletonSpriteDeleter {
    void operator()(CSkeletonSprite* data) const;
};
class GCRootProxy;
struct CSequence;
struct VectorData;
struct VectorDisplayItem;
struct VectorItem;
// Frees a vector sprite's artwork and the textures made for it (sprite/vector_sprite.cpp).
struct VectorDataDeleter {
    void operator()(VectorData* data) const;
};

// What a sprite's frames are made of.
enum SpriteKind : int32_t {
    SPRITE_KIND_BITMAP = 0,
    SPRITE_KIND_VECTOR = 1,
    SPRITE_KIND_SKELETON = 2,
};

// How a sprite's bounding box is found.
enum BBoxMode : int32_t {
    BBOX_MODE_AUTOMATIC = 0,  // from the frames' pixels
    BBOX_MODE_FULL = 1,       // the whole frame
    BBOX_MODE_MANUAL = 2,
};

// How a nine-slice area is filled.
enum NineSliceTileMode : int32_t {
    NINE_SLICE_STRETCH = 0,
    NINE_SLICE_REPEAT = 1,
    NINE_SLICE_MIRROR = 2,
    NINE_SLICE_BLANK = 3,
    NINE_SLICE_HIDE = 4,
};

// Frame count of a skeleton sprite (its frames are the animation's).
constexpr int32_t SPRITE_SKELETON_FRAME_COUNT = 2147483647;

// A rectangle in frame pixels or in pixels relative to an instance's position.
struct SpriteRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Nine-slice settings: a managed struct (kind 20, class "NineSlice") that scripts may
// hold and share between sprites, and change through its properties
// (sprite/nineslice_properties.h).
class CNineSliceData : public QBObjectBase {
public:
    // A registered struct with its script properties: margins 0, not enabled, every tile
    // mode stretch.
    CNineSliceData();

    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;

    // Draws frame of sprite (a bitmap sprite) stretched to drawnWidth x drawnHeight (negative
    // mirrors) at (x, y), turned by angle degrees: corners unscaled, edges and centre
    // stretched. ignoreOrigin puts the top-left corner at (x, y).
    void Draw(float x, float y, float drawnWidth, float drawnHeight, float angle, uint32_t colour,
              float alpha, int32_t frame, const CSprite& sprite, bool ignoreOrigin) const;

    int32_t left = 0;  // width of the left column in frame pixels
    int32_t top = 0;   // height of the top row
    int32_t right = 0;
    int32_t bottom = 0;
    bool enabled = false;
    int32_t tileModes[5] = {};  // left, top, right, bottom, centre (NineSliceTileMode)
    bool meshDirty = true;      // the drawn mesh must be rebuilt

    // The tiled mesh of the last draw with a mode other than stretch (frame pixels scaled
    // and mirrored, origin not applied), rebuilt when dirty or drawn at another size,
    // frame or sprite.
    struct Mesh {
        float drawnWidth = 0.0f, drawnHeight = 0.0f;
        int32_t sprite = -1, frame = -1;
        float xOrigin = 0.0f, yOrigin = 0.0f;  // the scaled origin
        std::vector<float> positions;          // x, y per vertex
        std::vector<float> uvs;                // u, v per vertex
    } mesh;
    // Quads one tiled mesh holds at most; tiles past it are not made.
    static constexpr int64_t kMostMeshQuads = 65536;
    // Rebuilds the mesh for drawing frame of sprite drawnWidth x drawnHeight.
    void BuildTiledMesh(float drawnWidth, float drawnHeight, int32_t frame, const CSprite& sprite);
    // Draws the mesh at (x, y), turned by angle degrees, with the frame's texture.
    void DrawCached(float x, float y, float angle, uint32_t colour, float alpha, bool ignoreOrigin,
                    const CSprite& sprite) const;
};

// How a strip from an image file or download becomes frames.
struct SpriteLoadOptions {
    int32_t frames = 1;  // frames across the strip (<= 0 is 1)
    bool precise = false;
    bool removeBackground = false;
    bool smooth = false;
    int32_t xOrigin = 0;
    int32_t yOrigin = 0;
    bool keepAlpha = true;
};

// One sprite. Has no base class; the table owns it.
class CSprite : public MemoryManaged {
public:
    // A record with the defaults: 1 x 1, origin (0, 0), box (0, 0, 0, 0), no frames.
    CSprite();
    // Drops the nine-slice struct (the collector frees it once nothing refers to it).
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // The box relative to an instance's position for the given scales: the sprite's box
    // around its origin, mapped through the nine-slice columns and rows when nine-slice is
    // enabled, mirrored by negative scales, each side in order (smaller first).
    void ComputeBoundingBox(SpriteRect* out, float xscale, float yscale) const;
    // Attaches a nine-slice struct (or none). While attached, the struct is kept alive
    // by the sprite's collector proxy.
    void SetNineSlice(CNineSliceData* data);
    // Frees what the sprite holds and restores the defaults (speed and per-frame masks
    // stay as they are), so the record can be filled again.
    void Clear();
    // Fills the record from the SPRT entry at file offset entry; false (the reader holds
    // the message) when a count, offset or block of the entry does not fit the image.
    bool LoadFromChunk(ImageReader& r, ImageSpan image, uint32_t entry);
    // The culling radius: the farthest frame corner from the origin, rounded up.
    void UpdateCullRadius();
    // ---- Bounding box by mode (sprite/sprite_bounds.cpp) -------------------------------
    // Stores the box as given, in manual mode only.
    void SetBoundingBox(float left, float top, float right, float bottom);
    // Sets a mode of 0..2 that differs from the current one, then UpdateBoundsFromBitmaps.
    void SetBoundingBoxMode(int32_t mode);
    // The culling radius, then the box by mode: manual keeps it; an opaque sprite or full
    // mode gives the whole frame, no frames (0, 0, 0, 0). Automatic mode takes the union of
    // the frame bitmaps' bounds; a sprite without bitmaps keeps the data file's box (its
    // frames are not read back for this).
    void UpdateBoundsFromBitmaps();
    // The 22-byte texture-page entry of frame (wrapped into the frames held), or null for
    // a vector sprite, a sprite without frames or entries, or a frame stored as offset 0.
    const uint8_t* GetPageEntry(int32_t frame) const;
    // Where frame's pixels lie inside the frame (left, top, right, bottom): a vector frame's
    // bounds, a page entry's cropped target rectangle (right and bottom exclusive), or the
    // extent of a frame bitmap's visible pixels (inclusive); all 0 for a frame outside
    // 0 .. frame count - 1, a skeleton sprite, or a frame with none of these.
    SpriteRect GetFrameRect(int32_t frame) const;
    // ---- Drawing (sprite/sprite_draw.cpp) ---------------------------------------------
    // Colours are 24-bit (the top byte is ignored), alpha 0..1, angles in degrees. A frame
    // that cannot be drawn writes its error line on the debug console.

    // The frame (rounded down, wrapped) at (x, y) around the origin, scaled and turned;
    // culled with the scaled radius.
    void Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
              float alpha) const;
    // Draw's cull of a sprite that is no skeleton: true when the frame at (x, y) at these
    // scales lies outside the view (nothing of it would be drawn).
    bool IsCulledAt(float x, float y, float xscale, float yscale) const;
    // Draw of a sprite that is no skeleton, past its cull: a caller that culls first skips
    // the whole draw call for the many sprites an effect leaves outside the view.
    void DrawUnculled(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                      float alpha) const;
    // The frame (truncated, wrapped) unscaled at (x, y); culled with the plain radius.
    void DrawSimple(float frame, float x, float y) const;
    // What an instance without a Draw event shows through its layer: Draw with the
    // instance's image index (truncated, not rounded down), position, scales, angle, blend
    // and alpha, whatever its sequence; error line (3).
    void DrawInstance(CInstance* instance) const;
    // DrawSimple at the instance's position with its image index, whatever its sequence;
    // error line (9).
    void DrawInstanceSimple(CInstance* instance) const;
    // The frame stretched over width x height with its top-left corner at (x, y).
    void DrawStretched(int32_t frame, float x, float y, float width, float height, uint32_t colour,
                       float alpha) const;
    // A rectangle of the frame with its top-left corner at (x, y), scaled.
    void DrawPart(int32_t frame, float left, float top, float width, float height, float x, float y,
                  float xscale, float yscale, uint32_t colour, float alpha) const;
    // A rectangle of the frame with a colour per corner (top-left, top-right, bottom-right,
    // bottom-left), scaled and turned about its top-left corner at (x, y); culled by the
    // turned part's circle.
    void DrawGeneral(int32_t frame, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                     uint32_t colour4, float alpha) const;
    // The frame's stored rectangle on the quadrilateral of four corners (top-left, top-right,
    // bottom-right, bottom-left); not culled.
    void DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha) const;
    // The frame repeated along the axes that tile, over the view.
    void DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                   uint32_t colour, float alpha) const;

    // True when the sprite has nine-slice data and it is switched on.
    bool HasEnabledNineSlice() const { return nineSlice != nullptr && nineSlice->enabled; }

    const char* name = nullptr;     // the table's copy
    CSequence* sequence = nullptr;  // the sequence whose frames it shows, or null (not owned here)
    CNineSliceData* nineSlice = nullptr;
    GCRootProxy* proxy = nullptr;  // keeps the nine-slice struct alive; null without one
    int32_t bboxMode = BBOX_MODE_AUTOMATIC;
    SpriteRect bbox;  // frame pixels, inclusive on all four sides
    int32_t frameCount = 0;
    int32_t width = 1;
    int32_t height = 1;
    int32_t xOrigin = 0;
    int32_t yOrigin = 0;
    int32_t index = -1;  // its slot in the table
    int32_t cullRadius = 0;
    int32_t version = 0;  // of an extended SPRT entry (0 for the plain layout)
    // One 22-byte texture-page entry per frame inside the data image (null for offset 0);
    // a skeleton sprite holds its atlas pages here.
    std::vector<const uint8_t*> pageEntries;
    // A skeleton sprite's atlas and skeleton data (null for other kinds, or when its block
    // built none).
    std::unique_ptr<CSkeletonSprite, SkeletonSpriteDeleter> skeleton;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;  // 0 frames per second, 1 frames per game frame
    int32_t kind = SPRITE_KIND_BITMAP;
    bool precise = true;      // per-pixel collision masks
    bool rotatedBox = false;  // collisions use the rotated bounding box
    bool transparent = true;
    bool smooth = false;
    bool preload = true;
    bool perFrameMasks = true;

    // ---- Collision masks (sprite/sprite_mask.cpp, sprite/sprite_precise.cpp) ----------
    // A frame's mask is ((width + 7) / 8) bytes per row, rows from the top; pixel x of a
    // row is bit (7 - x % 8) of byte x / 8; a set bit is a solid pixel.

    // The mask of a frame (allocated masks first, else the data image's), or null.
    const uint8_t* GetMask(int32_t frame) const;
    // True when mask is null or its bit (px, py) is set (px, py inside the frame).
    bool MaskPixel(int32_t px, int32_t py, const uint8_t* mask) const;
    // Bytes of one frame's mask.
    size_t MaskSize() const;
    // Frees the allocated masks; count and flag cleared.
    void FreeMasks();
    // Uses count masks of MaskSize() bytes each that live in the data image (not owned;
    // the reader has checked that they lie inside it).
    void SetFileMasks(const uint8_t* data, int32_t count);
    // Fills target (MaskSize() bytes) from a frame bitmap for a MaskKind, then ORs other in.
    void CreateMask(const uint8_t* other, uint8_t* target, const SpriteBitmap& bitmap,
                    int32_t maskKind) const;
    // sprite_collision_mask's back end over the frame bitmaps (one per frame): box by
    // mode, then masks (none for a rectangle); tolerance is the alpha threshold shifted
    // into the top byte.
    void SetCollisionMask(bool separate, int32_t mode, const SpriteRect& box, int32_t maskKind,
                          uint32_t tolerance, const SpriteBitmap* frames);
    // Precise masks for every frame from the frame bitmaps (a run-time sprite).
    void BuildMasksFromBitmaps(const SpriteBitmap* frames);

    // Per-pixel tests. A pose is where an instance shows this sprite (frame, its box in
    // the room, position, scales, angle); without a mask for the frame its area is solid.
    // This frame at pose a against other's frame at pose b, sampled at pixel centres.
    bool PreciseCollision(const MaskPose& a, const CSprite& other, const MaskPose& b) const;
    // The same over whole room pixels, for the integer collision mode.
    bool PreciseCollisionLegacy(const MaskPose& a, const CSprite& other, const MaskPose& b) const;
    // Whether the room point falls on a solid pixel.
    bool PrecisePoint(const MaskPose& pose, float px, float py) const;
    // Whether a solid pixel lies in the rectangle (inclusive), within the pose's box.
    bool PreciseRectangle(const MaskPose& pose, float x1, float y1, float x2, float y2) const;
    // Whether a solid pixel lies in the ellipse inscribed in the rectangle.
    bool PreciseEllipse(const MaskPose& pose, float x1, float y1, float x2, float y2) const;
    // Whether the segment (x1 <= x2, already clipped to the box) crosses a solid pixel.
    bool PreciseLine(const MaskPose& pose, float x1, float y1, float x2, float y2) const;

    // ---- Run-time frames (sprite/sprite_frames.cpp) ------------------------------------
    // An edited sprite holds one bitmap per frame, one texture per frame made from it, and
    // its own page entries covering each texture whole (pageEntries then points at them).

    // Splits a strip into frames (count <= 0 is 1; frame width = strip width / count).
    void LoadStrip(const CBitmap32& strip, bool removeBackground, bool smooth, int32_t frames, bool keepAlpha);
    // LoadStrip over decoded pixels, then automatic box, preload, precise and origin, and
    // the rebuild.
    bool LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, int32_t frames, bool precise,
                        bool removeBackground, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    // Textures, own page entries, box and masks from the frame bitmaps.
    void Rebuild();
    // One texture per frame bitmap (none while the frames are the data file's entries).
    void CreateTextures();
    // One own page entry per frame bitmap (none while the frames are the data file's).
    void CopyPageEntries();
    void FreeTextures();
    // A copy of source's frames and settings (nothing for a vector sprite).
    void Assign(const CSprite& source);
    // Appends source's frames resized to this size; runtime errors unless both hold bitmaps.
    void Merge(const CSprite& source);
    // Each frame's alpha from source frame (i modulo its count); runtime errors for sprites
    // whose frames are the data file's.
    void SetAlphaFromSprite(const CSprite& source);
    // Reads the frames back from their textures (pages stored at a reduced size give
    // bitmaps of the reduced size); false when a frame cannot be read.
    bool GenerateBitmapData();

    // ---- Frames from image files and bitmaps (sprite/sprite_file.cpp, sprite_bitmap.cpp)
    // A strip read from name (save area, then bundle) and decoded by its first bytes (PNG,
    // JPEG, GIF); a name ending in ".json" (any case) is first tried as a skeleton. False
    // for a file in neither folder or bytes no decoder accepts (the sprite is then cleared).
    bool LoadFromFile(const char* name, const SpriteLoadOptions& options);
    // The same over bytes in memory, each with its own decoder; false when it refuses them.
    bool LoadFromPNG(const uint8_t* bytes, size_t size, const SpriteLoadOptions& options);
    bool LoadFromJPEG(const uint8_t* bytes, size_t size, const SpriteLoadOptions& options);
    bool LoadFromGIF(const uint8_t* bytes, size_t size, const SpriteLoadOptions& options);
    // One frame of the bitmap's size (the name and index kept), automatic box, then the rebuild.
    void CreateFromBitmap(const CBitmap32& bitmap, bool precise, bool removeBackground, bool smooth,
                          bool preload, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    // Appends the bitmap as a frame resized to the sprite's size (a sprite without frames
    // takes the bitmap's size), then the rebuild.
    void AddFromBitmap(const CBitmap32& bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    // A copy of frame's bitmap, or null for a vector sprite, no bitmaps or a frame out of range.
    std::unique_ptr<CBitmap32> GetFrameBitmap(int32_t frame) const;

    // ---- Vector sprites (sprite/vector_sprite.cpp, sprite/vector_draw.cpp) ------------
    // Reads vector artwork from [data, data + size): items, timeline and masks, textures
    // for gradients and embedded bitmaps, then size, box, origin, frame count and culling
    // radius. False (error set, the sprite holding no artwork) for null or damaged data.
    bool LoadVectorData(const uint8_t* data, size_t size, int32_t xOrigin, int32_t yOrigin, std::string* error);
    // Frees the artwork and every texture made for it.
    void FreeVectorData();
    // A vector data file (save area, then bundle) loaded as LoadVectorData; the kind
    // becomes vector on success. The sprite is then always precise.
    bool LoadVectorFromFile(const char* name, int32_t xOrigin, int32_t yOrigin);
    // Draws the frame (wrapped into the timeline) placed by origin, position, scales and
    // angle in degrees, tinted by colour and alpha.
    void DrawVector(int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha) const;
    // The frame repeated along the axes that tile over the area (left, top, width, height).
    void DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                         const float* area, uint32_t colour, float alpha) const;

    std::unique_ptr<VectorData, VectorDataDeleter> vector;  // a vector sprite's artwork, or null
    bool vectorFromFile = false;  // set while the artwork came from the data file

    std::vector<CBitmap32> frameBitmaps;
    std::vector<int32_t> textures;        // one per frame bitmap, -1 once freed
    std::vector<uint8_t> ownEntries;      // 22-byte page entries, one per frame
    bool ownsPageEntries = false;

    std::vector<std::vector<uint8_t>> masks;  // allocated masks
    bool masksAllocated = false;
    const uint8_t* fileMasks = nullptr;  // masks inside the data image
    int32_t fileMaskCount = 0;
};

// ---- The sprite table ------------------------------------------------------------------

// The sprite in slot index, or null for an index outside the table or an empty slot.
CSprite* Sprite_Get(int32_t index);
// True when index names a sprite.
bool Sprite_Exists(int32_t index);
// The sprite's name, or "<undefined>" for an invalid index or an empty slot.
const char* Sprite_GetName(int32_t index);
// Number of slots (deleted sprites leave empty slots; the table never shrinks).
int32_t Sprite_GetCount();
// The index of the sprite whose name hashes as name does (names are not compared), or -1.
int32_t Sprite_Find(const char* name);
// The SPRT reader: a count and one file offset per SpriteEntry (0: an empty slot). A
// damaged chunk empties the table and refuses the file ("damaged data file: SPRT: ...").
bool Sprite_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// Number of slots holding a sprite.
int32_t Sprite_CountLive();
// Appends a new empty sprite named "__newsprite<index>"; its index, or -1 when the table
// cannot grow.
int32_t Sprite_AddEmpty();
// A copy of the sprite in a new slot "__newsprite<n>" whose frames are read back into
// bitmaps with textures and page entries of its own; -1 for no such sprite.
int32_t Sprite_Duplicate(int32_t index);
// Copies source into destination (an empty destination slot gets a new sprite), which
// keeps its name; false for no source sprite or a destination outside the table.
bool Sprite_Assign(int32_t destination, int32_t source);
// Deletes the sprite of a slot; the slot stays empty for the rest of the run. False for
// an invalid index or an empty slot.
bool Sprite_Delete(int32_t index);
// Sizes the table to count slots (new slots empty); false when it cannot grow.
bool Sprite_SetTableLength(int32_t count);
// Stores sprite (owned from here) in slot index of the table (any sprite there is deleted)
// under a copy of name, and enters the name in the name map.
void Sprite_Put(int32_t index, CSprite* sprite, const char* name);
// Deletes every sprite and name and empties the table (before the chunks are read).
void Sprite_ResetTable();
// The start-up's graphics step: every sprite whose frames are bitmaps gets a texture and
// an own page entry per frame (frames that are the data file's entries are left alone).
void Sprite_InitTextures();
// Frees every sprite at shutdown (as Sprite_ResetTable).
void Sprite_FreeAll();

// a in [0, b): fmod(fmod(a, b) + b, b); a itself when b is 0 or less (frame and animation
// positions).
float fwrapf(float a, float b);

// ---- Drawing options ---------------------------------------------------------------------

// While on, sprites are drawn without culling against the view (the cursor, texture copies).
void Sprite_SetCullingOff(bool off);
bool Sprite_IsCullingOff();
// Whether a sphere at (x, y, draw depth) of radius, placed by the world matrix, reaches into
// the view frustum.
bool Sprite_SphereVisible(float x, float y, float radius);

// Inline: a draw culls first, and most of an effect's sprites end there.
inline bool CSprite::IsCulledAt(float x, float y, float xscale, float yscale) const {
    const float radius = static_cast<float>(cullRadius) * std::max(std::fabs(xscale), std::fabs(yscale));
    return !Sprite_SphereVisible(x, y, radius);
}

// ---- Options the collision code shares -------------------------------------------------

// The integer collision mode (bit 27 of the options flag word): boxes end one pixel
// earlier. The options reader sets it; off until then.
void Collision_SetIntegerMode(bool on);
bool Collision_IsIntegerMode();
