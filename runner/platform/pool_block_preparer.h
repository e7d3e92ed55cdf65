// Pool blocks made ahead of need. A pool that makes a block asks for its next one at
// once; a background thread ("Pool Block Thread") allocates it and writes every page of
// it, and the pool's next MakeBlock takes it ready. The first write to a fresh page is
// the expensive part of a new block (a page fault per 4 KiB, tens of microseconds each
// on a virtual machine), and the allocation that needs a block must not pay it inside a
// frame.
#pragma once

#include <cstddef>

class CBucketBase;

// Asks for the memory of a spare block of bytes for pool (allocator lock held; never
// waits). The memory counts nowhere until the pool makes a block of it. Nothing when one
// is already on its way for the pool.
void PoolBlockPreparer_Request(CBucketBase* pool, size_t bytes);
// Asks for the pages of a block that a pool made without a spare (the thread was behind) to
// be written in ahead of the pool's carving, without changing its contents (allocator lock
// held; never waits). Since no byte changes, a block freed before the thread reaches it
// comes to no harm. The newest blocks go first; nothing when the thread is not running.
void PoolBlockPreparer_Prefault(void* block, size_t bytes);
// Stops and joins the thread, dropping the requests not started; a later request starts
// it again. Runs at exit. Must not be called with the allocator lock held.
void PoolBlockPreparer_Stop();
// Spares handed to pools since the process started.
size_t PoolBlockPreparer_PreparedCount();
// Blocks made without a spare whose pages the thread has written in.
size_t PoolBlockPreparer_PrefaultedCount();
