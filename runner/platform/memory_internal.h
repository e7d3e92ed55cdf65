// Entries shared by the allocator's own units (pools, index, manager); not for the
// rest of the engine.
#pragma once

#include <cstddef>

#include "platform/recursive_lock.h"

// The allocator lock: every allocator entry holds it (re-entrant).
RecursiveLock& MemoryManager_Lock();
// A tracked system block for a pool block: never from a pool, no out-of-memory report.
void* MemoryManager_AllocPoolBlock(size_t bytes);
// Gives back a pool block that could not be put to use.
void MemoryManager_FreePoolBlock(void* block);
// Sets the corruption flag, reports the text on stderr and the debug console, and
// stops the process.
[[noreturn, gnu::format(printf, 1, 2)]] void MemoryManager_Fatal(const char* format, ...);
