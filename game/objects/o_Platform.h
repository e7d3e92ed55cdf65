// What the platform family shares beyond its events: the mask restore after a drop-through,
// the tile look of the platforms that draw themselves from the platform tile sheet, and the
// re-arming of the stop markers of moving platforms and lifts.
#pragma once

#include "qvl.h"

// Restores the calling platform's mask to its own sprite when collision_rectangle finds no
// player in (x1, y1)-(x2, y2) (per pixel when precise), else looks again in six steps (alarm
// 1). Returns result.
RValue* Platform_RestoreMask(CompiledFrame& f, RValue* result, double x1, double y1, double x2, double y2,
                             bool precise);

// out := the [column, row] block of the platform tile sheet matching the room's terrain (the
// first autotile layer's tile set). False, with out untouched, in a room without autotile state.
bool Platform_TileLook(CompiledFrame& f, Local& out);

// Draws the calling platform from block [c, r] of the platform tile sheet: a single cell at
// image_xscale 1, else a left end, middle cells and a right end, one 16-pixel cell a column.
void Platform_DrawTiles(CompiledFrame& f, double c, double r);

// The Step of a stop marker (the calling instance) for vehicles of the object: a disarmed
// marker counts steps in active_check_t and, every half second, re-arms when no vehicle
// stands on it, so a vehicle leaving a stop is not halted again by the marker it just left.
// Returns result.
RValue* Platform_ReArmMarker(CompiledFrame& f, RValue* result, double vehicle);
