// The PATH chunk reader: a count, then one entry offset per path index (0: no path at that
// index); an entry holds the name's offset, the kind, the closed flag, the precision, the
// point count and the points (x, y, speed as 32-bit floats). Every offset and count is
// checked against the image: a damaged entry refuses the chunk ("damaged data file: PATH:
// ...") and leaves the path table empty. A stored precision above 8 is read as 8, so the
// subdivision of a smooth path always ends.
#pragma once

#include <cstddef>
#include <string>

#include "script/image_reader.h"

// The loader's reader: empties the path table, then fills it from the chunk.
bool PATH_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
