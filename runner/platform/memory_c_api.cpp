// The C-style entries (JSON library allocator), the string lock, the out-of-memory
// handler and the allocation operators of MemoryManaged records.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "code/script_error.h"
#include "platform/memory_manager.h"
#include "platform/recursive_lock.h"

void* Mem_Malloc(size_t size) {
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

void* Mem_Calloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return MemoryManager::Alloc(count * size, __FILE__, __LINE__, true);
}

void* Mem_Realloc(void* block, size_t size) {
    return MemoryManager::Realloc(block, size, __FILE__, __LINE__);
}

char* Mem_StrDup(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t bytes = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    if (copy != nullptr) std::memcpy(copy, text, bytes);
    return copy;
}

void Mem_Free(void* block) {
    MemoryManager::Free(block);
}

void MemoryManager_ErrorCallback(const char* text, bool /*fatal*/) {
    Runtime_Error("%s", text);
}

// The string lock guards every shared string's count decrement, so it sits on the hottest
// path of value handling; its critical sections last nanoseconds, which the allocator's
// cheap re-entrant lock serves far better than a general mutex. Constant-initialised, so
// it exists before any first use.
constinit RecursiveLock g_StringLock;

// Records are cleared, as the engine's records expect; new of zero bytes still gives
// a distinct block.
static void* AllocRecord(size_t size) {
    void* block = MemoryManager::Alloc(std::max<size_t>(size, 1), __FILE__, __LINE__, true);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* MemoryManaged::operator new(size_t size) {
    return AllocRecord(size);
}
void* MemoryManaged::operator new[](size_t size) {
    return AllocRecord(size);
}
void MemoryManaged::operator delete(void* block) noexcept {
    MemoryManager::Free(block);
}
void MemoryManaged::operator delete[](void* block) noexcept {
    MemoryManager::Free(block);
}
