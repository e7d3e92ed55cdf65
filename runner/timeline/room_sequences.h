// The sequences a room of the data file places by itself: one "Sequence" layer at depth 0
// holding an element per stored sequence.
#pragma once

#include <cstdint>
#include <span>

struct CRoom;

// Adds, when the list is not empty, a "Sequence" layer at depth 0 (its id counted as a
// data layer id, so run-time layers number above it) and on it one element at (0, 0) for
// each index that names a sequence of the table, in list order; indices naming none are
// skipped. The elements' instances are not started here: they start with the room.
void Room_AddSequenceElements(CRoom* room, std::span<const int32_t> sequences);
