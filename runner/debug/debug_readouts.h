// The debugger's read requests: Debug_ReadCommand appends one command's reply data and
// reads that command's own payload from the request. Counts from the request are checked
// against the bytes that came before any loop runs over them.
#pragma once

#include <cstdint>

class DebugWriter;
class DebugReader;

void Debug_ReadCommand(int32_t command, DebugWriter& out, DebugReader& in);

// The memory figures of the status and the out-of-memory report.
void Debug_GetMemoryUsage(int64_t* used, int64_t* pooled, int64_t* peak);
// u32 size, then u32 n: the number of values a data-structure read-out sends for a start.
int32_t Debug_WriteRange(DebugWriter& out, int32_t size, int32_t start);
