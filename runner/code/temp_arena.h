// The frame arena: a bump allocator for texts and values that live until the end of the
// frame (converted argument texts, property reads, temporary method values). It keeps a
// base block and chains overflow blocks when a frame needs more; the reset at the start
// of every frame frees the overflow blocks and resizes the base block to the grown
// capacity, so the arena settles at the largest per-frame need. Main thread only.
#pragma once

#include <cstddef>

struct RValue;

// n bytes (aligned for any value) valid until the next reset, or null when memory runs
// out. An overflow block of max(capacity x 3 / 2, n x 3 / 2) cleared bytes is chained
// when n exceeds what the current block has left.
void* TempArena_Alloc(size_t n);
// A frame-temporary value cell, undefined; released (its references dropped) and reused
// at the reset. Null when memory runs out.
RValue* TempArena_AllocValue();
// Start of a frame: releases the values handed out, frees the overflow blocks and makes
// the base block as large as the capacity reached.
void TempArena_Reset();
// Releases everything, the base block included (shutdown and tests).
void TempArena_Shutdown();
// The arena's capacity: the base block's size after the next reset.
size_t TempArena_Capacity();
