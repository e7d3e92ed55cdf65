// What the platform family shares beyond its events: the mask restore after a drop-through.
#pragma once

#include "qvl.h"

// Restores the calling platform's mask to its own sprite when collision_rectangle finds no
// player in (x1, y1)-(x2, y2) (per pixel when precise), else looks again in six steps (alarm
// 1). Returns result.
RValue* Platform_RestoreMask(CompiledFrame& f, RValue* result, double x1, double y1, double x2, double y2,
                             bool precise);
