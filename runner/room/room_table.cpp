/*
 * Owns the stored rooms and their names as two parallel vectors, in which a null pointer marks an
 * index without a room. Loading builds both vectors on the side and moves them in only once every
 * entry has been read. Lookups by index go through Room_Find for the range check, script-made
 * rooms are appended at the end, and rooms leave the table through FreeRoom. The order walks read
 * the header's list without consulting the table.
 */
#include "room/room_table.h"

#include <cstring>

#include "option/header.h"
#include "room/camera.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/room_flow.h"
#include "run/tick.h"

std::vector<std::unique_ptr<CRoom>> g_RoomTable;
std::vector<std::unique_ptr<std::string>> g_RoomNames;

// Frees a room record the orderly way (Clean Up for what it still holds).
static void FreeRoom(std::unique_ptr<CRoom>& room) {
    if (room == nullptr) return;
    // Free runs while the slot still owns the record; reset then destroys it and leaves the slot
    // null.
    room->Free();
    room.reset();
}

// Frees the rooms and forgets the names; the room order (the header's) is left alone.
static void ClearRooms() {
    for (std::unique_ptr<CRoom>& room : g_RoomTable) FreeRoom(room);
    g_RoomTable.clear();
    g_RoomNames.clear();
}

void Room_ResetTable() {
    ClearRooms();
    RoomOrder_Clear();
    g_GuiDisplay = GuiDisplaySettings{};
}

bool RoomTable_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    ImageReader reader(image, payloadOffset, payloadSize, "ROOM");
    uint32_t count = 0;
    bool ok = reader.PayloadWord(0, &count, "room count");
    // One word of the payload is the count itself: 40 bytes hold 10 words, so at most 9 entries.
    // Testing ok first matters, because below 4 bytes the unsigned subtraction would wrap to a
    // huge limit.
    if (ok && count > payloadSize / 4 - 1)
        ok = reader.Fail("is " + std::to_string(count) + ", more entries than the chunk holds", "room count");
    if (ok) ok = reader.TakeEntries(count, "room count");
    // Sized only after the count has passed its checks, so a damaged count cannot cause a huge
    // allocation.
    std::vector<std::unique_ptr<CRoom>> rooms(ok ? count : 0);
    std::vector<std::unique_ptr<std::string>> names(ok ? count : 0);
    for (uint32_t i = 0; ok && i < count; ++i) {
        reader.SetContext("room " + std::to_string(i));
        uint32_t offset = 0;
        // Word 0 is the count, so room i has its offset in word i + 1.
        ok = reader.PayloadWord(uint64_t{i} + 1, &offset, "entry offset");
        // An offset of 0 leaves room and name null, which keeps later rooms at their own index.
        // After a failed read, the loop condition ends the loop.
        if (!ok || offset == 0) continue;
        rooms[i] = std::make_unique<CRoom>();
        ok = rooms[i]->LoadFromChunk(reader, offset);
        if (ok) names[i] = std::make_unique<std::string>(rooms[i]->name);
    }
    if (!ok) {
        if (error != nullptr) *error = "damaged data file: " + reader.Error();
        // Includes the room whose loading failed halfway; g_RoomTable has not been touched yet.
        for (std::unique_ptr<CRoom>& room : rooms) FreeRoom(room);
        return false;
    }
    ClearRooms();
    g_RoomTable = std::move(rooms);
    g_RoomNames = std::move(names);
    CameraManager().ReserveLoadedSlots();
    return true;
}

CRoom* Room_Find(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= g_RoomTable.size()) return nullptr;
    return g_RoomTable[static_cast<size_t>(index)].get();
}

int32_t Room_GetCount() {
    return static_cast<int32_t>(g_RoomTable.size());
}

bool Room_Exists(int32_t index) {
    return Room_Find(index) != nullptr;
}

const char* Room_GetName(int32_t index) {
    if (!Room_Exists(index) || index >= static_cast<int32_t>(g_RoomNames.size())) return "<undefined>";
    // Each string has its own heap object, so appending rooms does not move it; the returned
    // pointer lasts until the names are cleared.
    const std::unique_ptr<std::string>& name = g_RoomNames[static_cast<size_t>(index)];
    return name != nullptr ? name->c_str() : "<undefined>";
}

int32_t Room_CountPresent() {
    int32_t n = 0;
    for (const std::unique_ptr<CRoom>& room : g_RoomTable)
        if (room != nullptr) ++n;
    return n;
}

int32_t Room_FindIndexByName(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_RoomNames.size() && i < g_RoomTable.size(); ++i)
        if (g_RoomTable[i] != nullptr && g_RoomNames[i] != nullptr && *g_RoomNames[i] == name)
            return static_cast<int32_t>(i);
    return -1;
}

// ---- The room order ----------------------------------------------------------------------

int32_t Room_First() {
    const std::vector<uint32_t>& order = RoomOrder_Get();
    return order.empty() ? -1 : static_cast<int32_t>(order.front());
}

int32_t Room_Last() {
    const std::vector<uint32_t>& order = RoomOrder_Get();
    return order.empty() ? -1 : static_cast<int32_t>(order.back());
}

int32_t Room_Next(int32_t index) {
    const std::vector<uint32_t>& order = RoomOrder_Get();
    // Also keeps size() - 1 below from wrapping on an empty order.
    if (order.size() < 2) return -1;
    // The first position tested is size - 2, as the last entry has no successor. In the order 4,
    // 7, 4 the walk for 4 passes over the final one, matches at position 0 and returns 7.
    for (size_t i = order.size() - 1; i-- > 0;)
        if (static_cast<int32_t>(order[i]) == index) return static_cast<int32_t>(order[i + 1]);
    return -1;
}

int32_t Room_Previous(int32_t index) {
    const std::vector<uint32_t>& order = RoomOrder_Get();
    if (order.size() < 2) return -1;
    // Starts at 1 because the front entry has no predecessor: in 4, 7, 4 the walk for 4 matches at
    // position 2 and returns 7.
    for (size_t i = 1; i < order.size(); ++i)
        if (static_cast<int32_t>(order[i]) == index) return static_cast<int32_t>(order[i - 1]);
    return -1;
}

// ---- Rooms made by scripts -----------------------------------------------------------------

// Appends room under the name "__newroom<index>"; returns the index.
static int32_t AppendRoom(std::unique_ptr<CRoom> room) {
    const auto index = static_cast<int32_t>(g_RoomNames.size());
    // Pads or cuts the table to the length of the names, so that both pushes below land on the
    // same index. With 12 names the room gets index 12 and the name "__newroom12".
    g_RoomTable.resize(g_RoomNames.size());
    room->name = "__newroom" + std::to_string(index);
    g_RoomNames.push_back(std::make_unique<std::string>(room->name));
    g_RoomTable.push_back(std::move(room));
    return index;
}

int32_t Room_Add() {
    auto room = std::make_unique<CRoom>();
    room->CreateEmptyDefinition();
    return AppendRoom(std::move(room));
}

int32_t Room_Duplicate(int32_t index) {
    CRoom* source = Room_Find(index);
    if (source == nullptr) return -1;
    auto room = std::make_unique<CRoom>();
    // Set before CopyFrom so that the copy has a definition of its own, unlike the room made in
    // Room_Assign.
    room->ownsDefinition = true;
    room->CopyFrom(source, false, false);
    return AppendRoom(std::move(room));
}

bool Room_Assign(int32_t index, int32_t source) {
    CRoom* from = Room_Find(source);
    if (from == nullptr || Room_Find(index) == nullptr) return false;
    // The stored room shares the source's definition; its placed instances are made when
    // the room is next started, never in the stored record itself (they would be live,
    // registered under their ids, without their Create events having run).
    auto room = std::make_unique<CRoom>();
    room->CopyFrom(from, false, false);
    std::unique_ptr<CRoom>& slot = g_RoomTable[static_cast<size_t>(index)];
    // The slot keeps its old name, so its entry in g_RoomNames still matches.
    room->name = slot->name;
    // Has to follow the copy: when index equals source, from points to the very room freed here.
    FreeRoom(slot);
    slot = std::move(room);
    return true;
}

void Room_FreeAll() {
    // The plain pointer is dropped before the rooms are freed, so it is not left dangling.
    g_CurrentRoom = nullptr;
    g_CurrentRoomIndex = -1;
    g_LiveRooms.clear();
    g_LiveRooms.shrink_to_fit();
    Room_ResetTable();
    g_CursorImageCounter = 0;
}
