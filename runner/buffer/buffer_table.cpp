/*
 * Owns the buffers in a vector of slots and hands out slot indexes as their ids. Buffer_Create
 * reserves a slot, builds the buffer with the lock released, then fills the slot; a buffer that
 * already exists enters through Buffer_Adopt, which reserves and fills in one go. Reserving,
 * filling and freeing take the allocation lock, while lookups read the table without it. Each fill
 * stamps the slot with a new generation, which lets a remembered index be told from a later buffer
 * in the same slot.
 */
#include "buffer/buffer_table.h"

#include <vector>

#include "code/script_error.h"
#include "platform/memory_manager.h"
#include "platform/mutex.h"

namespace {

// One slot: empty, reserved (being built) or holding a buffer.
struct BufferSlot {
    std::unique_ptr<IBuffer> buffer;
    bool reserved = false;
    // Stays 0 until the first fill, because the counter is raised before use and hands out 1
    // first. Buffer_GetGeneration also gives 0 for a slot without a buffer.
    uint32_t generation = 0;
};

// Growth moves the slots but not the buffers they own, so an IBuffer pointer outlives a resize
// while a reference to a slot does not.
std::vector<BufferSlot> g_table;  // BufferTable
Mutex g_frameMutex;               // "g_pBufferMutex"
Mutex g_allocMutex;               // "Buffer_Alloc"
uint32_t g_lastGeneration = 0;    // generations are never reused, even across Buffer_FreeAll

// "Buffer_Alloc", made on first use when Buffer_InitLocks has not run yet (engine parts
// and tests create buffers before the registrar).
Mutex* AllocMutex() {
    // C++ runs the initialiser of a local static exactly once even when threads race here, so two
    // first callers cannot both create the mutex.
    static const bool made = [] {
        if (g_allocMutex.section == nullptr) Mutex_Create(&g_allocMutex, "Buffer_Alloc");
        return true;
    }();
    (void)made;
    return &g_allocMutex;
}

bool IsLive(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < g_table.size() && g_table[index].buffer != nullptr;
}

const char* const kUnknownType =
    "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
    "buffer_vbuffer";

}  // namespace

int32_t Buffer_AllocSlot() {
    MutexGuard lock(AllocMutex());
    for (size_t i = 0; i < g_table.size(); ++i) {
        if (g_table[i].buffer == nullptr && !g_table[i].reserved) {
            // The mark outlasts the lock, so no other caller can take this slot while its buffer
            // is still being built.
            g_table[i].reserved = true;
            return static_cast<int32_t>(i);
        }
    }
    // The old length is the index of the first new slot: a full table of 32 grows to 64 and gives
    // index 32.
    const size_t first = g_table.size();
    g_table.resize(first == 0 ? 32 : first * 2);
    g_table[first].reserved = true;
    return static_cast<int32_t>(first);
}

void Buffer_FillSlot(int32_t index, std::unique_ptr<IBuffer> buffer) {
    MutexGuard lock(AllocMutex());
    if (index < 0 || static_cast<size_t>(index) >= g_table.size()) return;
    g_table[index].buffer = std::move(buffer);
    g_table[index].reserved = false;
    // A null fill uses up a number too. Gaps do no harm, since generations are only compared for
    // equality.
    g_table[index].generation = ++g_lastGeneration;
}

int32_t Buffer_Adopt(std::unique_ptr<IBuffer> buffer) {
    if (buffer == nullptr) return -1;
    const int32_t index = Buffer_AllocSlot();
    Buffer_FillSlot(index, std::move(buffer));
    return index;
}

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment) {
    const int32_t index = Buffer_AllocSlot();
    std::unique_ptr<IBuffer> buffer = Buffer_Make(size, static_cast<uint32_t>(type), alignment);
    if (buffer == nullptr) {
        // Without this the slot would stay reserved, and no later creation could take it.
        Buffer_FillSlot(index, nullptr);
        Runtime_ErrorText(kUnknownType);
        return -1;
    }
    Buffer_FillSlot(index, std::move(buffer));
    return index;
}

// With owns set, the caller gives up the memory whatever the outcome: it is freed here after the
// fast copy or for an unknown type, and otherwise handed to the new buffer.
int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns, int32_t type, int32_t alignment) {
    std::unique_ptr<IBuffer> buffer;
    if (type == BUFFER_FAST) {
        buffer = Buffer_Make(size, BUFFER_FAST, alignment);
        buffer->WriteRaw(BUFFER_U8, memory, size);
        if (owns) MemoryManager::Free(memory);
    } else if (type == BUFFER_FIXED || type == BUFFER_GROW || type == BUFFER_WRAP || type == BUFFER_VBUFFER) {
        buffer = Buffer_MakeEmpty();
        buffer->InitOverMemory(memory, size, static_cast<uint32_t>(type), alignment, owns);
    } else {
        if (owns) MemoryManager::Free(memory);
        Runtime_ErrorText(kUnknownType);
        return -1;
    }
    buffer->used = buffer->size;
    return Buffer_Adopt(std::move(buffer));
}

IBuffer* Buffer_Get(int32_t index) {
    return IsLive(index) ? g_table[index].buffer.get() : nullptr;
}

uint32_t Buffer_GetGeneration(int32_t index) {
    return IsLive(index) ? g_table[index].generation : 0;
}

IBuffer* Buffer_GetIfGeneration(int32_t index, uint32_t generation) {
    return IsLive(index) && g_table[index].generation == generation ? g_table[index].buffer.get() : nullptr;
}

void Buffer_Free(int32_t index) {
    // Declared outside the locked block so that the buffer is destroyed at the end of the
    // function, after the lock is released.
    std::unique_ptr<IBuffer> doomed;
    {
        MutexGuard lock(AllocMutex());
        if (!IsLive(index)) return;
        doomed = std::move(g_table[index].buffer);
    }
}

void Buffer_FreeAll() {
    std::vector<BufferSlot> doomed;
    {
        MutexGuard lock(AllocMutex());
        // The swap leaves a table of length 0, so the next creation starts again at 32 slots. As
        // in Buffer_Free, the destructors run once the lock is released.
        doomed.swap(g_table);
    }
}

int Buffer_WriteByIndex(int32_t index, int32_t type, const RValue* value) {
    IBuffer* buffer = Buffer_GetOrError(index);
    return buffer != nullptr ? buffer->Write(type, value) : -1;
}

int Buffer_WriteRawByIndex(int32_t index, const void* bytes, int32_t count) {
    IBuffer* buffer = Buffer_GetOrError(index);
    return buffer != nullptr ? buffer->WriteRaw(BUFFER_U8, bytes, count) : -1;
}

int32_t Buffer_CountLive(int32_t* highestIndex, int32_t* tableLength) {
    int32_t live = 0;
    int32_t highest = -1;
    for (size_t i = 0; i < g_table.size(); ++i) {
        if (g_table[i].buffer == nullptr) continue;
        ++live;
        // The scan goes upwards, so the last hit is the highest index. Reserved slots are not
        // counted.
        highest = static_cast<int32_t>(i);
    }
    if (highestIndex != nullptr) *highestIndex = highest;
    if (tableLength != nullptr) *tableLength = static_cast<int32_t>(g_table.size());
    return live;
}

Mutex* Buffer_FrameMutex() {
    return g_frameMutex.section != nullptr ? &g_frameMutex : nullptr;
}

void Buffer_InitLocks() {
    // The test makes repeated calls harmless: a lock that already exists is kept.
    if (g_frameMutex.section == nullptr) Mutex_Create(&g_frameMutex, "g_pBufferMutex");
    AllocMutex();
}

IBuffer* Buffer_GetOrError(int32_t index) {
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) Runtime_Error("Illegal Buffer Index %d", index);
    return buffer;
}
