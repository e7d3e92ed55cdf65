// The chunk order the readers rely on: the header first (the asset readers read the
// format version from it), one header only (the built-ins are registered at it), one
// code chunk (every reference is bound against its table), and the texture pages (TPAG) before the textures
// (TXTR), whose reader rewrites them.
#pragma once

#include <string>
#include <vector>

#include "loader/data_file.h"

// True for the identifiers the first pass reads as the header (GEN7, GEN8, GENL).
bool Chunk_IsHeader(uint32_t id);
// False with *error ("GEN8 is not the first chunk", ...) when the order breaks a rule.
bool ChunkOrder_Check(const std::vector<ChunkInfo>& chunks, std::string* error);
