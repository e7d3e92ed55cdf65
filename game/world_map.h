// The world map's discovery grid as the scripts read it: Map[column][row].
#pragma once

#include "qvl.h"

// Map[column][row], or nullptr outside the grid (a cell past either edge, a row shorter
// than the others, or a grid not made yet): such a cell counts as undiscovered, never a read
// past an array. Fractions of a cell read the cell they lie in.
inline const RValue* WorldMapCell(const RValue& map, double column, double row) {
    if (Value_Kind(&map) != VALUE_ARRAY || !(column >= 0 && column < map.arr->length)) return nullptr;
    const RValue& line = map.arr->elements[static_cast<int32_t>(column)];
    if (Value_Kind(&line) != VALUE_ARRAY || !(row >= 0 && row < line.arr->length)) return nullptr;
    return &line.arr->elements[static_cast<int32_t>(row)];
}
