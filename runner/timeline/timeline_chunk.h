// The TMLN chunk reader: a count, then one entry offset per time line index (0: an empty
// slot). An entry holds its name, its moment count and per moment the time and the offset
// of an event record laid out as an object's event entry. Every offset and count is
// checked against the image: a damaged entry refuses the chunk ("damaged data file: TMLN:
// ...") and leaves the table empty.
#pragma once

#include <cstddef>
#include <string>

#include "script/image_reader.h"

// The loader's reader: fills the time-line table.
bool TMLN_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
