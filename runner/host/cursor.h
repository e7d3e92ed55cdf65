// The table of the 16 system cursors the window shows, over SDL: 0 arrow, 1 none,
// 2 cross, 3 I-beam, 4 size NE-SW, 5 size N-S, 6 size NW-SE, 7 size W-E, 8 up arrow,
// 9 wait, 10 hand, 11 not allowed, 12 application starting, 13 help, 14 size all,
// 15 none. The desktop has no up-arrow or help cursor of its own: those show the arrow.
//
// The table is opened with the window and freed with it; each cursor is made the first time
// it is set or asked for (a video driver without cursors, such as "offscreen", makes none,
// and the cursor is then only shown or hidden).
// Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t kHostCursorCount = 16;

// Opens the table (again after HostCursor_FreeTable) while SDL's video runs.
void HostCursor_LoadTable();
// Frees the table's cursors (the window's destruction).
void HostCursor_FreeTable();
// Shows table cursor `index` over the window: 1 and 15 hide the cursor, the others show
// theirs. False, changing nothing, for an index outside 0 to 15.
bool HostCursor_Set(int32_t index);
// The table index last set, -1 before any.
int32_t HostCursor_Current();
// The SDL cursor of table entry `index` (made now if it was not yet), as an opaque pointer
// (null for the hidden entries, an index outside the table, a closed table or a driver
// without cursors); lets a test check which cursor the desktop was handed.
const void* HostCursor_Handle(int32_t index);
