// Readers of chunks whose subsystems are not built yet: each accepts its chunk (checking
// only that the payload lies inside the data file) and keeps nothing, so a game that
// carries the chunk still loads. One function per chunk, in the loader's reader form, so
// each can be replaced on its own when its subsystem arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/image_reader.h"

// Graphics: effect and filter definitions (the shader and font readers are
// graphics_api/shader_table.h and font/font_table.h).
bool Effects_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
