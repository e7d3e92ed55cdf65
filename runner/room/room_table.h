// The room table: the stored definition of every room of the game (read from the ROOM
// chunk), its names, and the rooms scripts add, duplicate or assign. Starting a room
// copies its stored definition into a running room; the stored ones are never played.
// The room order lives with the header (RoomOrder_Get); the walks over it are here.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/image_reader.h"

struct CRoom;

// The stored rooms by index; a slot may be empty (an index the data file leaves out).
extern std::vector<std::unique_ptr<CRoom>> g_RoomTable;
// The room names, parallel to g_RoomTable (null for an empty slot).
extern std::vector<std::unique_ptr<std::string>> g_RoomNames;

// Reads the ROOM chunk: a count word, then one entry offset per room index (0: no room at
// that index). Every entry is read with CRoom::LoadFromChunk. False with a message when a
// count, offset or record is out of bounds; the table is then left as it was.
bool RoomTable_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// Empties the table, the names and the room order (before the chunks are read); the GUI
// display settings return to their defaults.
void Room_ResetTable();

// The stored room at index, or null (negative, past the table, or an empty slot).
CRoom* Room_Find(int32_t index);
// Number of slots, empty ones included.
int32_t Room_GetCount();
// Whether Room_Find(index) would find a room.
bool Room_Exists(int32_t index);
// The room's name, or "<undefined>" when the room does not exist.
const char* Room_GetName(int32_t index);
// Number of slots that hold a room.
int32_t Room_CountPresent();
// The first index whose room exists and whose name equals name exactly, else -1.
int32_t Room_FindIndexByName(const char* name);

// Walks over the header's room order: first and last entry (-1 for an empty order); the
// entry after the last occurrence of index; the entry before its first occurrence. -1
// when there is no such entry, index is not in the order, or the order is shorter than 2.
int32_t Room_First();
int32_t Room_Last();
int32_t Room_Next(int32_t index);
int32_t Room_Previous(int32_t index);

// room_add: appends an empty room named "__newroom<index>"; returns its index.
int32_t Room_Add();
// room_duplicate: appends a private copy of room index (no instances made) named
// "__newroom<new index>"; -1 when the room does not exist.
int32_t Room_Duplicate(int32_t index);
// room_assign: slot index receives a new room built from room source; false unless both
// rooms exist. The room replaced is freed.
bool Room_Assign(int32_t index, int32_t source);
// Shutdown: the current room is forgotten; the live rooms, the table and the names are
// freed and the cursor image counter returns to 0.
void Room_FreeAll();
