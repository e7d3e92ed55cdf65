// The ACRV chunk reader and the curve record reader it shares with the sequence reader.
//
// ACRV payload: a word that is not read, the curve count, then one entry offset per curve
// (0: no curve at that index). An entry holds the name's text reference and a curve record:
// a word that is not read, the channel count, then the channel records back to back, each
// {name, type, iterations, point count, points of six floats}. Every offset and count is
// checked against the image; a channel whose polyline would exceed kMaxCurveSamples is
// refused, so a damaged iteration or point count cannot exhaust memory. A damaged chunk
// is refused with "damaged data file: ACRV: ..." and leaves the curve table empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/image_reader.h"
#include "timeline/image_cursor.h"

struct CAnimCurve;

// The most samples a channel of the data file may make (far beyond what any authored curve
// needs: 4,096 points at 512 iterations).
constexpr uint64_t kMaxCurveSamples = uint64_t{1} << 22;

// Reads one curve record at the cursor and moves past it. With registerCurve the curve is
// made in the curve table (it gets an id), otherwise it stands alone with id -1. The
// curve has no name. Null when the record is damaged (the reader holds the message; a
// registered curve is taken out of the table again).
CAnimCurve* AnimCurve_ReadRecord(ImageCursor& cursor, bool registerCurve);

// The loader's ACRV reader: fills the curve table.
bool AnimCurve_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
