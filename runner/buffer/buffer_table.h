// The buffer table: scripts and engine parts address buffers by integer index. The table
// grows to 32 slots, then doubles; a freed slot goes to the next creation (lowest first).
// A slot being built holds a reserved marker, neither empty nor a buffer to any lookup.
//
// Main thread, except Buffer_AllocSlot (under "Buffer_Alloc") and the extension
// interface's copies (under the frame lock "g_pBufferMutex").
#pragma once

#include <cstdint>
#include <memory>

#include "buffer/buffer.h"

struct Mutex;
struct RValue;

// A new buffer of the type in a free slot: its index. An unknown type raises "Unknown
// buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast,
// buffer_vbuffer", gives the slot back and returns -1.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// A buffer over memory (a fast buffer copies it into its own block; the others take the
// memory itself, freeing it later when owns); used size = size. Its index, or -1.
int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns, int32_t type, int32_t alignment);
// Puts an engine-made buffer into a free slot: its index (-1 for null).
int32_t Buffer_Adopt(std::unique_ptr<IBuffer> buffer);
// The buffer at index, or null (out of range, empty or reserved).
IBuffer* Buffer_Get(int32_t index);
// Deletes the buffer at a valid index whatever its users, and empties the slot.
void Buffer_Free(int32_t index);
// Deletes every buffer and empties every slot (shutdown).
void Buffer_FreeAll();
// IBuffer::Write on the buffer at index; a bad index raises "Illegal Buffer Index %d": -1.
int Buffer_WriteByIndex(int32_t index, int32_t type, const RValue* value);
// IBuffer::WriteRaw (u8) on the buffer at index; a bad index raises as above: -1.
int Buffer_WriteRawByIndex(int32_t index, const void* bytes, int32_t count);
// The number of live buffers, the highest live index (-1 for none) and the table length.
int32_t Buffer_CountLive(int32_t* highestIndex, int32_t* tableLength);
// Reserves the first empty slot (growing the table when none) under "Buffer_Alloc".
int32_t Buffer_AllocSlot();
// Stores buffer in a slot reserved by Buffer_AllocSlot (null gives the slot back empty).
void Buffer_FillSlot(int32_t index, std::unique_ptr<IBuffer> buffer);

// The generation of the slot at index: it changes whenever the slot takes a new buffer, so
// a request that remembered (index, generation) never reaches a later buffer of the slot.
uint32_t Buffer_GetGeneration(int32_t index);
// The buffer at index when the slot still holds the buffer of that generation, else null.
IBuffer* Buffer_GetIfGeneration(int32_t index, uint32_t generation);

// The frame lock "g_pBufferMutex" (null before Buffer_InitLocks).
Mutex* Buffer_FrameMutex();
// Makes the two locks of the table ("g_pBufferMutex", "Buffer_Alloc"); once.
void Buffer_InitLocks();

// For the built-ins: the buffer at index, or null after raising "Illegal Buffer Index %d".
IBuffer* Buffer_GetOrError(int32_t index);
