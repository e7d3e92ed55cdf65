// Reading the value records of a data-structure text whole, before the structure changes:
// the shared step of the stack, queue, priority-queue and grid readers, so a refused text
// leaves the structure as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "code/value.h"

class CStream;

// Reads count value records (count already checked against the bytes the text holds) into
// values; false, values released and emptied, when one cannot be read.
bool DsText_ReadRecords(CStream* stream, int32_t mode, int64_t count, std::vector<RValue>* values);
// True when any of values is a value the collector manages (the structure then needs its
// proxy before it takes them over).
bool DsText_AnyManaged(const std::vector<RValue>& values);
