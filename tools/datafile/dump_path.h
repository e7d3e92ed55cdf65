// Dump decoder of the path chunk (PATH), kept apart from dump_reader.h's list so the path
// sources stand on their own.
#pragma once

#include <cstdint>

#include "datafile/dump_reader.h"

namespace datafile {

// Each path's name, kind, closed flag, precision and control points (x, y, speed).
void Dump_Path(DumpContext& ctx, uint32_t payload, uint32_t size);

}  // namespace datafile
