// The path table: every path of the game by index, with its name. Slots of deleted paths
// stay empty and are never reused, so an index a script holds never comes to name another
// path. Paths come from the data file (path_chunk.h) or are made by scripts.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

class CPath;

// The path at index, or null (index outside the table, or an empty slot).
CPath* Path_Find(int32_t index);
// True when index names a slot holding a path.
bool Path_Exists(int32_t index);
// The path's name; "<undefined>" for an invalid index, "" for a path without a name.
const char* Path_GetName(int32_t index);
// The lowest valid index whose path is named text byte for byte, or -1 (paths without a
// name are never found).
int32_t Path_FindByName(const char* text);
// Appends a new empty path named "__newpath<index>"; returns its index.
int32_t Path_Add();
// Appends a copy of the path at index named "__newpath<new index>"; -1 for an invalid index.
int32_t Path_Duplicate(int32_t index);
// Copies the source path into the target slot (making a path there when it is empty); false
// when the source is invalid or the target outside the table. Equal indices raise
// "ERROR: Can not assign a path to itself!" and give false.
bool Path_Assign(int32_t target, int32_t source);
// Frees the path at index and empties its slot; false when there was none.
bool Path_Delete(int32_t index);
// Deletes every path; the table's length and capacity become 0.
void Path_FreeAll();
// Number of slots holding a path.
int32_t Path_Count();
// Forgets the table's storage without freeing it (early initialisation, before any path
// exists).
void Path_ResetTableStorage();

// Table slots (empty ones included) and the capacity the table has grown to.
int32_t Path_GetLength();
int32_t Path_GetCapacity();

// ---- Used by the chunk reader ----------------------------------------------------------

// Empties the table and gives it count empty slots (length and capacity count).
void Path_SetTableLength(int32_t count);
// Puts path into the empty slot index (inside the table) with a copy of name (null: none);
// an index outside the table or a full slot leaves the table as it was (false).
bool Path_Put(int32_t index, std::unique_ptr<CPath> path, const char* name);
