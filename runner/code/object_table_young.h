// Which object-table slots hold a young object (generation 0): one bit per slot, kept
// beside the table so that a collection of generation 0 walks its young objects only.
// Without it, such a sweep would read every older object in its slot range to learn its
// generation, since new objects take empty slots anywhere in the table.
//
// The bit follows the object: an addition sets it from the object's generation, the
// collector sets it again when it gives a new object its generation and clears it when
// an object grows older, a removal clears it and a move carries it. A bit is only a
// hint to visit a slot: whoever walks them still reads the object's own generation.
#pragma once

#include <cstdint>

// Sets or clears the bit of index (nothing outside the table).
void GCObjectTable_SetYoung(int32_t index, bool young);
// True when index holds a young object by the bitmap (false outside the table).
bool GCObjectTable_IsYoung(int32_t index);
// The bitmap: word w holds slots 32w to 32w + 31; GCObjectTable_YoungWords() words cover
// the table's capacity. Valid until the table grows.
const uint32_t* GCObjectTable_YoungBits();
int32_t GCObjectTable_YoungWords();
