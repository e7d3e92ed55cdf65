// The memory manager's trace stream: a file of tagged records ({4-byte tag, 32-bit
// little-endian length, that many bytes}) that the manager appends to while the stream is
// open. Records are buffered and the buffer is appended to the file (opened for appending
// each time) when a record would not fit, and when the stream is flushed or closed. Nothing
// in the runner opens a stream by itself; MemoryManager::LogEvent records "EVNT" records
// only while one is open.
#pragma once

#include <cstddef>
#include <cstdint>

// The buffer size of a stream opened without one.
constexpr size_t MEMORY_TRACE_DEFAULT_BUFFER = 64 * 1024;

// Opens the stream on path (the file is appended to, never truncated), closing an open one
// first; bufferBytes 0 takes MEMORY_TRACE_DEFAULT_BUFFER. False for a null or empty path.
bool MemoryTrace_Open(const char* path, size_t bufferBytes);
// Writes what is buffered and closes the stream (nothing when none is open).
void MemoryTrace_Close();
// True while a stream is open.
bool MemoryTrace_IsOpen();
// Appends one record (tag is 4 characters); a record larger than the buffer goes to the
// file at once. False when no stream is open or the file could not be written.
bool MemoryTrace_Record(const char* tag, const void* data, uint32_t length);
// Appends what is buffered to the file; false when it could not be written.
bool MemoryTrace_Flush();
