// Asynchronous buffer saves and loads, alone or in named groups. A request copies what it
// needs when queued; the group runs as one asynchronous request record, processed and
// completed on the main thread in the step's HTTP phase, and reports through the
// Save-Load event (72) with {"id", "status", "error"}.
//
// A load raises its buffer's users count until it completes, so buffer_delete refuses the
// buffer meanwhile; the request also remembers the slot's generation, so a buffer freed by
// the engine and its slot reused never receives the bytes.
#pragma once

#include <cstdint>

struct RValue;

// buffer_save_async: queues a copy of the used-bytes range; the asynchronous id, or -1
// when queued in a group (and after an error).
int32_t BufferAsync_Save(int32_t buffer, const char* fileName, int32_t offset, int32_t size);
// buffer_load_async: queues a load of the file (size -1: all) at offset; as above.
int32_t BufferAsync_Load(int32_t buffer, const char* fileName, int32_t offset, int32_t size);
// buffer_async_group_begin: opens a group (errors for a second group or a bad name).
void BufferAsync_GroupBegin(const char* name);
// buffer_async_group_end: starts the group's requests; its asynchronous id or -1.
int32_t BufferAsync_GroupEnd();
// buffer_async_group_option: sets an option; the option's result (1 or 0).
int32_t BufferAsync_GroupOption(const char* option, const RValue* value);
// True while a group is open.
bool BufferAsync_IsGroupOpen();
// The value kept for an integer option ("accountindex", "saveslotsize", ...); 0 unknown.
int32_t BufferAsync_GetIntOption(const char* option);
// Drops the pending requests (lowering the users they raised), the group and the options.
void BufferAsync_Reset();
