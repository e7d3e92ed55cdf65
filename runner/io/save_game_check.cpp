// The check of a saved state before it is applied: every record is read into nothing, in
// the order the writer wrote it, with each count held against the bytes left. Whatever this
// accepts, the record readers read whole, so a load either replaces the running world
// entirely or leaves it untouched.
#include <unordered_set>

#include "code/global_struct.h"
#include "code/value.h"
#include "io/input_save.h"
#include "io/save_game.h"
#include "io/save_game_bytes.h"
#include "room/layer.h"
#include "room/room.h"

namespace {

// The most camera slots a saved state may name (as the camera table's reader allows).
constexpr int32_t kMaxCameraSlots = 1 << 16;
// The fewest bytes the records of each kind take (counts are held against these).
constexpr int64_t kValueBytes = 4;
constexpr int64_t kMemberBytes = 4 + kValueBytes;
constexpr int64_t kCameraSlotBytes = 4;
constexpr int64_t kRoomSlotBytes = 4;
constexpr int64_t kTileBytes = 14 * 4;
constexpr int64_t kLayerBytes = 16 * 4 + 1;
constexpr int64_t kBackgroundElementBytes = 13 * 4;
constexpr int64_t kTilemapElementBytes = 7 * 4 + 1;
constexpr int64_t kSpriteElementBytes = 10 * 4;
constexpr int64_t kTileElementBytes = 13 * 4;
constexpr int64_t kInstanceBytes = 46 * 4;
constexpr int64_t kVirtualKeyBytes = 2 * 2 + 10 * 4;
// Items of the fixed parts of the records.
constexpr int32_t kBackgroundItems = 13;
constexpr int32_t kViewItems = 17;
constexpr int32_t kCameraFloats = 6 * 16 + 9;
constexpr int32_t kPathTimeLineItems = 13;

// True for a kind word the value reader knows (marks in the upper byte are kept as saved).
bool KnownKind(uint32_t word) {
    const uint32_t kind = word & VALUE_KIND_MASK;
    return kind <= VALUE_REF || kind == VALUE_UNSET;
}

// One saved value with everything nested in it (arrays are read as a flat run of values:
// each array adds its length to the values still to come).
bool CheckValue(SavedBytes& r) {
    int64_t pending = 1;
    while (pending > 0 && r.ok()) {
        --pending;
        const auto word = static_cast<uint32_t>(r.S32());
        if (!r.ok() || !KnownKind(word)) return false;
        switch (word & VALUE_KIND_MASK) {
            case VALUE_NUMBER:
            case VALUE_BOOL:
                r.F64();
                break;
            case VALUE_STRING:
                r.Text();
                break;
            case VALUE_ARRAY: {
                const int32_t length = r.S32();
                if (r.ok() && r.Fits(length, kValueBytes)) pending += length;
                break;
            }
            case VALUE_PTR:
            case VALUE_INT64:
            case VALUE_REF:
                r.U64();
                break;
            case VALUE_INT32:
                r.S32();
                break;
            default:
                break;
        }
    }
    return r.ok();
}

bool CheckHeader(SavedBytes& r, int32_t* currentRoom) {
    if (r.S32() != kSaveGameTag) return false;
    r.S32();  // game id
    *currentRoom = r.S32();
    r.Skip(BUFFER_S32, 5);  // room change, transition kind, score, show_score, its flag
    r.Text();
    r.Skip(BUFFER_S32, 2);  // lives, show_lives
    r.Text();
    r.F64();
    r.S32();
    r.Text();
    r.Skip(BUFFER_S32, 3);  // cursor sprite, frame counter, draw-event switch
    return r.ok();
}

// The globals section; *count receives its variable count.
bool CheckGlobals(SavedBytes& r, int32_t* count) {
    *count = r.S32();
    if (!r.ok() || !r.Fits(*count, kValueBytes)) return false;
    for (int32_t i = 0; i < *count; ++i)
        if (!CheckValue(r)) return false;
    const int32_t flags = r.S32();
    if (!r.ok() || !r.Fits(flags, 4)) return false;
    r.Skip(BUFFER_S32, flags);
    return r.ok();
}

bool CheckCameras(SavedBytes& r) {
    const int32_t slots = r.S32();
    if (!r.ok() || slots > kMaxCameraSlots || !r.Fits(slots, kCameraSlotBytes)) return false;
    for (int32_t i = 0; i < slots && r.ok(); ++i) {
        if (!r.Bool()) continue;
        const int32_t id = r.S32();
        if (id < -1 || id >= kMaxCameraSlots) return false;
        r.Skip(BUFFER_F32, kCameraFloats);
        r.Skip(BUFFER_S32, 6);  // target, three scripts, 2-D flag, dirty flag
    }
    return r.ok();
}

// A count followed by that many records of fixed items.
bool CheckFixedRecords(SavedBytes& r, int64_t minBytes, int32_t items) {
    const int32_t count = r.S32();
    if (!r.ok() || !r.Fits(count, minBytes)) return false;
    r.Skip(BUFFER_S32, count * items);
    return r.ok();
}

bool CheckTilemaps(SavedBytes& r) {
    const int32_t count = r.S32();
    if (!r.ok() || !r.Fits(count, kTilemapElementBytes)) return false;
    for (int32_t i = 0; i < count && r.ok(); ++i) {
        r.S32();
        r.Text();
        r.Skip(BUFFER_F32, 2);
        const int32_t width = r.S32();
        const int32_t height = r.S32();
        r.F32();
        if (!r.ok() || width < 0 || height < 0) return false;
        const int64_t cells = int64_t{width} * height;
        if (cells > TILEMAP_MAX_CELLS || !r.Fits(static_cast<int32_t>(cells), 4)) return false;
        r.Skip(BUFFER_U32, static_cast<int32_t>(cells) + 1);  // the cells and the tile mask
    }
    return r.ok();
}

bool CheckLayer(SavedBytes& r, std::unordered_set<int32_t>* ids) {
    const int32_t id = r.S32();
    // Two layers of one id would leave the room's layer map naming only one of them.
    if (!r.ok() || !ids->insert(id).second) return false;
    r.Text();
    r.Skip(BUFFER_S32, 11);  // depth, offsets, speeds, flags, scripts, effect, shader
    return CheckFixedRecords(r, kBackgroundElementBytes, 13) && CheckTilemaps(r) &&
           CheckFixedRecords(r, kSpriteElementBytes, 10) && CheckFixedRecords(r, kTileElementBytes, 13);
}

bool CheckInstance(SavedBytes& r) {
    // A negative id names no instance: nothing could find it in the instance-id map.
    if (r.S32() < 0) return false;
    r.Skip(BUFFER_S32, 42);  // flags ... the 12 alarms
    if (r.S32() != 0) r.Skip(BUFFER_S32, kPathTimeLineItems);
    r.S32();  // layer id
    const int32_t members = r.S32();
    if (!r.ok() || !r.Fits(members, kMemberBytes)) return false;
    for (int32_t i = 0; i < members; ++i) {
        const int32_t slot = r.S32();
        if (!r.ok() || slot < 0 || !CheckValue(r)) return false;
    }
    return r.ok();
}

bool CheckInstances(SavedBytes& r) {
    const int32_t count = r.S32();
    if (!r.ok() || !r.Fits(count, kInstanceBytes)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!CheckInstance(r)) return false;
    return true;
}

bool CheckRoom(SavedBytes& r) {
    r.Text();
    r.Skip(BUFFER_S32, 6);  // width, height, speed, persistent, colour, show colour
    r.Text();
    r.Skip(BUFFER_S32, ROOM_BACKGROUND_COUNT * kBackgroundItems + 1 + ROOM_VIEW_COUNT * kViewItems);
    if (!r.ok() || !CheckFixedRecords(r, kTileBytes, 14)) return false;
    const int32_t layers = r.S32();
    if (!r.ok() || !r.Fits(layers, kLayerBytes)) return false;
    std::unordered_set<int32_t> ids;
    for (int32_t i = 0; i < layers; ++i)
        if (!CheckLayer(r, &ids)) return false;
    return CheckInstances(r) && CheckInstances(r);
}

// The room table: the saved current room must be one of the rooms present.
bool CheckRooms(SavedBytes& r, int32_t currentRoom) {
    const int32_t count = r.S32();
    r.Skip(BUFFER_S32, 2);  // instance id counter, tile id counter
    if (!r.ok() || !r.Fits(count, kRoomSlotBytes)) return false;
    bool currentPresent = false;
    for (int32_t i = 0; i < count; ++i) {
        const bool present = r.Bool();
        if (!r.ok() || (present && !CheckRoom(r))) return false;
        if (present && i == currentRoom) currentPresent = true;
    }
    return currentPresent;
}

bool CheckInput(SavedBytes& r) {
    if (r.S32() != kInputStateTag) return false;
    const int32_t slots = r.S32();
    if (!r.ok() || !r.Fits(slots, kVirtualKeyBytes)) return false;
    for (int32_t i = 0; i < slots && r.ok(); ++i) {
        r.Skip(BUFFER_S16, 2);
        r.Skip(BUFFER_S32, 10);
    }
    return r.ok();
}

}  // namespace

SaveGameCheck SaveGame_Check(IBuffer* buffer) {
    if (buffer == nullptr) return SaveGameCheck::Damaged;
    SavedBytes r(buffer);
    int32_t currentRoom = -1;
    int32_t globals = 0;
    const bool sound = CheckHeader(r, &currentRoom) && CheckGlobals(r, &globals) && CheckCameras(r) &&
                       CheckRooms(r, currentRoom) && CheckInput(r);
    if (!sound) return SaveGameCheck::Damaged;
    if (static_cast<uint32_t>(globals) != GlobalStruct_GetGlobalCount()) return SaveGameCheck::FormatChanged;
    return SaveGameCheck::Sound;
}
