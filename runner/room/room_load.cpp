// Reading a room's entry from the ROOM chunk. Every offset and count goes through the
// chunk's checked reader; the placed-instance and tile records are copied out of the
// image into the room's own tables.
#include <cstring>
#include <vector>

#include "code/code.h"
#include "loader/loader_state.h"
#include "option/header.h"
#include "physics/physics_world.h"
#include "room/camera.h"
#include "room/room.h"
#include "timeline/room_sequences.h"

namespace {

// Word positions of a ROOM entry.
constexpr uint32_t kWordCreationCode = 8;
constexpr uint32_t kWordFlags = 9;
constexpr uint32_t kWordBackgrounds = 10;
constexpr uint32_t kWordViews = 11;
constexpr uint32_t kWordInstances = 12;
constexpr uint32_t kWordTiles = 13;
constexpr uint32_t kWordPhysics = 14;
// Gravity x, gravity y and the pixel scale sit in a row from here, so ReadPhysics uses words 19,
// 20 and 21, the last of the 22 words LoadFromChunk reads up front.
constexpr uint32_t kWordGravityX = 19;
// Words 22 and 23 lie past that first read; LoadFromChunk fetches each one only when the format
// level calls for it.
constexpr uint32_t kWordLayers = 22;
constexpr uint32_t kWordSequences = 23;

// A list of placed instances or tiles can hold at most this many records (far above any
// room; the reader's per-image budget bounds it further).
constexpr uint32_t kRecordListLimit = 1u << 24;

// Reinterprets the bits, with no numeric conversion: the word 0x3F800000 gives 1.0.
float AsFloat(uint32_t word) {
    float f = 0.0f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

// Reads count consecutive words of the record at offset into out.
bool ReadWords(ImageReader& r, uint32_t offset, uint32_t count, uint32_t* out, const char* what) {
    for (uint32_t i = 0; i < count; ++i)
        if (!r.RecordWord(offset, i, &out[i], what)) return false;
    return true;
}

// The file offset of entry i of the list at listOffset (its count already checked).
bool ListEntry(ImageReader& r, uint32_t listOffset, uint32_t i, uint32_t* out, const char* what) {
    // The 4 skips the count word: entry 2 of a list at offset 100 is read at 112. The sum is made
    // in 64 bits so a large offset cannot wrap round to a small one.
    return r.Word(uint64_t{listOffset} + 4 + uint64_t{i} * 4, out, what);
}

bool ReadBackground(ImageReader& r, uint32_t offset, const CRoom& room, RoomBackground* b) {
    uint32_t w[10] = {};
    if (!ReadWords(r, offset, 10, w, "background")) return false;
    b->visible = w[0] != 0;
    b->foreground = w[1] != 0;
    b->index = static_cast<int32_t>(w[2]);
    b->x = static_cast<float>(static_cast<int32_t>(w[3]));
    b->y = static_cast<float>(static_cast<int32_t>(w[4]));
    b->tileHorizontally = w[5] != 0;
    b->tileVertically = w[6] != 0;
    b->hspeed = static_cast<float>(static_cast<int32_t>(w[7]));
    b->vspeed = static_cast<float>(static_cast<int32_t>(w[8]));
    // The ten words carry no blend or alpha, so each loaded background starts white and opaque.
    b->blend = 0xFFFFFF;
    b->alpha = 1.0f;
    int32_t bw = 0, bh = 0;
    // Word 9 asks for stretching: a 640 wide room with a 320 wide background gives an xscale of 2.
    // This needs the room's size, so ReadSettings must have run. An unknown or zero size leaves
    // the scale untouched and avoids dividing by zero.
    if (w[9] != 0 && Room_GetBackgroundSize(b->index, &bw, &bh)) {
        if (bw > 0) b->xscale = static_cast<float>(room.width) / static_cast<float>(bw);
        if (bh > 0) b->yscale = static_cast<float>(room.height) / static_cast<float>(bh);
    }
    return true;
}

bool ReadView(ImageReader& r, uint32_t offset, RoomView* v) {
    uint32_t w[14] = {};
    if (!ReadWords(r, offset, 14, w, "view")) return false;
    auto i32 = [&](int k) { return static_cast<int32_t>(w[k]); };
    v->enabled = w[0] != 0;
    v->viewX = static_cast<float>(i32(1));
    v->viewY = static_cast<float>(i32(2));
    v->viewWidth = static_cast<float>(i32(3));
    v->viewHeight = static_cast<float>(i32(4));
    v->portX = i32(5);
    v->portY = i32(6);
    v->portWidth = i32(7);
    v->portHeight = i32(8);
    v->angle = 0.0f;
    v->borderX = i32(9);
    v->borderY = i32(10);
    v->hspeed = i32(11);
    v->vspeed = i32(12);
    v->objectToFollow = i32(13);
    // A camera is requested for each stored view, enabled or not, since word 0 is only passed on
    // as its visible setting. The view keeps the camera's id, or -1 when none was made.
    if (Header_IsNewerRuntime()) {
        CameraViewDefinition def;
        def.visible = i32(0);
        def.viewX = i32(1), def.viewY = i32(2), def.viewWidth = i32(3), def.viewHeight = i32(4);
        def.portX = i32(5), def.portY = i32(6), def.portWidth = i32(7), def.portHeight = i32(8);
        def.borderX = i32(9), def.borderY = i32(10), def.speedX = i32(11), def.speedY = i32(12);
        def.followObject = i32(13);
        CCamera* camera = CameraManager().CreateFromRoomView(def);
        v->cameraId = camera != nullptr ? camera->GetID() : -1;
    }
    return true;
}

// Fills slot after slot from a list of at most 8 entries; a longer list is refused
// rather than written past the slots.
template <typename Slot, typename Read>
bool ReadSlots(ImageReader& r, uint32_t listOffset, std::array<Slot, 8>& slots, const char* what, Read read) {
    uint32_t count = 0;
    if (!r.List(listOffset, static_cast<uint32_t>(slots.size()), &count, what)) return false;
    // Slots past count keep the values they had before the call. On a failed entry, the slots
    // already filled stay filled.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        if (!ListEntry(r, listOffset, i, &entry, what) || !read(entry, &slots[i])) return false;
    }
    return true;
}

// The records are gathered in a separate table that the room receives only once the last one is
// read, so a damaged record never leaves a half-filled table on the room. An empty list returns
// early and stores no table, while ReadTiles stores an empty one.
bool ReadInstances(ImageReader& r, uint32_t listOffset, CRoom* room) {
    uint32_t count = 0;
    if (!r.List(listOffset, kRecordListLimit, &count, "instance list")) return false;
    room->definition->hasInstanceList = count != 0;
    if (count == 0) return true;
    auto table = std::make_shared<RoomInstanceTable>();
    table->reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        uint32_t w[12] = {};
        if (!ListEntry(r, listOffset, i, &entry, "instance") || !ReadWords(r, entry, 12, w, "instance"))
            return false;
        RoomInstanceRecord rec;
        // Words 5, 6, 7 and 10 hold float bits and the others integers. Mixing the two up gives
        // wild values: a scale of 1.0 read as an integer is 1065353216.
        rec.x = static_cast<int32_t>(w[0]);
        rec.y = static_cast<int32_t>(w[1]);
        rec.objectIndex = static_cast<int32_t>(w[2]);
        rec.id = static_cast<int32_t>(w[3]);
        rec.creationCode = Code_Add(static_cast<int32_t>(w[4]), 0);
        rec.xscale = AsFloat(w[5]);
        rec.yscale = AsFloat(w[6]);
        rec.imageSpeed = AsFloat(w[7]);
        rec.imageIndex = static_cast<int32_t>(w[8]);
        rec.colour = w[9];
        rec.angle = AsFloat(w[10]);
        rec.preCreateCode = Code_Add(static_cast<int32_t>(w[11]), 0);
        table->push_back(rec);
    }
    room->storedInstances = std::move(table);
    return true;
}

bool ReadTiles(ImageReader& r, uint32_t listOffset, CRoom* room) {
    uint32_t count = 0;
    if (!r.List(listOffset, kRecordListLimit, &count, "tile list")) return false;
    auto table = std::make_shared<RoomTileTable>();
    table->reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        uint32_t w[12] = {};
        if (!ListEntry(r, listOffset, i, &entry, "tile") || !ReadWords(r, entry, 12, w, "tile")) return false;
        RoomTileRecord t;
        t.x = static_cast<int32_t>(w[0]);
        t.y = static_cast<int32_t>(w[1]);
        t.backgroundIndex = static_cast<int32_t>(w[2]);
        t.sourceX = static_cast<int32_t>(w[3]);
        t.sourceY = static_cast<int32_t>(w[4]);
        t.width = static_cast<int32_t>(w[5]);
        t.height = static_cast<int32_t>(w[6]);
        t.depth = static_cast<int32_t>(w[7]);
        t.id = static_cast<int32_t>(w[8]);
        // Unlike an instance's scales, these stay raw words; the saved-game writer bit-casts a
        // tile's scales when it needs floats.
        t.xscale = w[9];
        t.yscale = w[10];
        t.colour = w[11];
        table->push_back(t);
    }
    room->tileCount = static_cast<int32_t>(count);
    room->storedTiles = std::move(table);
    return true;
}

// The stored sequence list: a count and that many sequence indices, placed on the room's
// "Sequence" layer.
bool ReadSequenceList(ImageReader& r, uint32_t listOffset, CRoom* room) {
    uint32_t count = 0;
    if (!r.List(listOffset, kRecordListLimit, &count, "sequence list")) return false;
    std::vector<int32_t> sequences(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        // The entry is the sequence index itself, not the offset of a record, so no ReadWords
        // follows.
        if (!ListEntry(r, listOffset, i, &index, "sequence list")) return false;
        sequences[i] = static_cast<int32_t>(index);
    }
    // Reached only when the whole list was read, so a list cut short places no sequences.
    Room_AddSequenceElements(room, sequences);
    return true;
}

bool GameHasCode() {
    return CompiledCode_GetInfo() != nullptr || Loader_HasCodeChunk();
}

// Physics settings (format version 6 and later) and the world made for them.
void ReadPhysics(const uint32_t* w, CRoom* room) {
    // These four settings are stored even when physics is off; only the world is skipped.
    room->physicsEnabled = w[kWordPhysics] != 0;
    // Gravity is kept as whole numbers, so a stored 9.8 reaches the world as 9.
    room->gravityX = Room_TruncateToInt32(AsFloat(w[kWordGravityX]));
    room->gravityY = Room_TruncateToInt32(AsFloat(w[kWordGravityX + 1]));
    room->pixelsToMetres = AsFloat(w[kWordGravityX + 2]);
    if (!room->physicsEnabled) return;
    // Newer runtimes step the world at the game's frame rate, older ones at the room's own speed,
    // which ReadSettings must already have set.
    const int32_t rate = Header_IsNewerRuntime()
                             ? Room_TruncateToInt32(static_cast<float>(Room_GameFrameRate()))
                             : room->speed;
    room->physicsWorld = std::make_unique<CPhysicsWorld>(room->pixelsToMetres, rate);
    room->physicsWorld->SetGravity(static_cast<float>(room->gravityX), static_cast<float>(room->gravityY));
}

void ReadSettings(const uint32_t* w, CRoom* room) {
    room->width = static_cast<int32_t>(w[2]);
    room->height = static_cast<int32_t>(w[3]);
    room->speed = static_cast<int32_t>(w[4]);
    room->persistent = w[5] != 0;
    room->colour = w[6];
    room->showColour = w[7] != 0;
    room->definition->speed = room->speed;
    if (GameHasCode()) {
        room->creationCodeText = std::string();
        const auto id = static_cast<int32_t>(w[kWordCreationCode]);
        // An index of -1 means the room has no creation code, and creationCode is left alone.
        if (id != -1) room->creationCode = Code_GetByIndex(Code_Add(id, 0));
    }
    // The word holds two halves: flags below, format level above. For example 0x00030005 enables
    // views, sets bit 2 and gives level 3, so both layers and sequences are read.
    const uint32_t flags = w[kWordFlags] & 0xFFFFu;
    room->viewsEnabled = (flags & 0x1u) != 0;
    room->secondViewFlag = (flags & 0x2u) != 0;
    // This bit is inverted: when set, the display buffer is not cleared.
    room->clearDisplayBuffer = (flags & 0x4u) == 0;
    room->definition->formatLevel = static_cast<int16_t>(static_cast<uint16_t>(w[kWordFlags] >> 16));
}

}  // namespace

// A false return leaves the room partly filled, with its old contents already cleared, so the
// caller must not use it as a loaded room.
bool CRoom::LoadFromChunk(ImageReader& r, uint32_t entry) {
    Clear();
    // The definition must exist before ReadSettings, which writes the speed and format level into
    // it.
    definition = std::make_shared<RoomDefinition>();
    definition->entryOffset = entry;
    uint32_t w[22] = {};
    const char* nameText = nullptr;
    const char* captionText = nullptr;
    if (!ReadWords(r, entry, 22, w, "entry") || !r.Text(w[0], &nameText, "name") ||
        !r.Text(w[1], &captionText, "caption"))
        return false;
    // A null text becomes an empty string, because a std::string must not be assigned a null
    // pointer.
    name = nameText != nullptr ? nameText : "";
    caption = captionText != nullptr ? captionText : "";
    // Settings come first: physics uses the speed, stretched backgrounds the size, and the
    // optional lists at the end the format level.
    ReadSettings(w, this);
    if (Header_FormatVersion() >= 6) ReadPhysics(w, this);
    auto readBackground = [&](uint32_t at, RoomBackground* b) { return ReadBackground(r, at, *this, b); };
    auto readView = [&](uint32_t at, RoomView* v) { return ReadView(r, at, v); };
    if (!ReadSlots(r, w[kWordBackgrounds], backgrounds, "background list", readBackground) ||
        !ReadSlots(r, w[kWordViews], views, "view list", readView) ||
        !ReadInstances(r, w[kWordInstances], this))
        return false;
    // Tests the list's offset, not its count, so a list that is present but empty still sets this;
    // hasInstanceList needs at least one record.
    definition->hasTileList = w[kWordTiles] != 0;
    if (!ReadTiles(r, w[kWordTiles], this)) return false;
    // Level 1 reads neither optional list, level 2 the layers, level 3 and above both.
    if (definition->formatLevel >= 2) {
        uint32_t layerList = 0;
        if (!r.RecordWord(entry, kWordLayers, &layerList, "layer list") ||
            !Layer_LoadRoomLayers(this, r, layerList))
            return false;
    }
    // Follows the layers because the sequences are placed on a layer of this room.
    if (definition->formatLevel >= 3) {
        uint32_t sequenceList = 0;
        if (!r.RecordWord(entry, kWordSequences, &sequenceList, "sequence list") ||
            !ReadSequenceList(r, sequenceList, this))
            return false;
    }
    return true;
}
