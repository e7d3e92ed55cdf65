#include "code/temp_arena.h"

#include <cstdint>

#include "code/value.h"
#include "platform/memory_manager.h"

static const char* const kTag = "Files/Code/Code_Main";
// Every allocation is rounded up to this, so values and pointers are always aligned.
static constexpr size_t kAlignment = 16;
// The base block's size before any frame needed more.
static constexpr size_t kInitialCapacity = 16 * 1024;

// Overflow blocks start with this link to the previously chained block.
struct OverflowHeader {
    OverflowHeader* previous;
    size_t pad;  // keeps the data behind the header aligned to kAlignment
};
static_assert(sizeof(OverflowHeader) % kAlignment == 0);

// A value handed out by TempArena_AllocValue, chained so the reset can release it.
struct ValueCell {
    RValue value;
    ValueCell* next;
};

struct TempArena {
    uint8_t* base = nullptr;
    size_t baseSize = 0;
    size_t capacity = kInitialCapacity;
    uint8_t* position = nullptr;
    size_t remaining = 0;
    OverflowHeader* overflow = nullptr;
    ValueCell* values = nullptr;
};

static TempArena& Arena() {
    static TempArena arena;
    return arena;
}

static size_t RoundUp(size_t n) {
    return (n + kAlignment - 1) & ~(kAlignment - 1);
}

// Makes the base block the current block (allocating it when missing).
static bool UseBaseBlock(TempArena& arena) {
    if (arena.base == nullptr) {
        arena.base = static_cast<uint8_t*>(MemoryManager::Alloc(arena.capacity, kTag, __LINE__, false));
        if (arena.base == nullptr) return false;
        arena.baseSize = arena.capacity;
    }
    arena.position = arena.base;
    arena.remaining = arena.baseSize;
    return true;
}

// Chains a cleared overflow block for an allocation of n bytes.
static bool ChainOverflow(TempArena& arena, size_t n) {
    const size_t byCapacity = arena.capacity / 2 * 3 + arena.capacity % 2;  // capacity x 3 / 2
    const size_t byRequest = n / 2 * 3 + n % 2;
    const size_t capacity = byCapacity > byRequest ? byCapacity : byRequest;
    auto* block =
        static_cast<uint8_t*>(MemoryManager::Alloc(capacity + sizeof(OverflowHeader), kTag, __LINE__, true));
    if (block == nullptr) return false;
    auto* header = reinterpret_cast<OverflowHeader*>(block);
    header->previous = arena.overflow;
    arena.overflow = header;
    arena.capacity = capacity;
    arena.position = block + sizeof(OverflowHeader);
    arena.remaining = capacity;
    return true;
}

void* TempArena_Alloc(size_t n) {
    TempArena& arena = Arena();
    if (n > SIZE_MAX / 4) return nullptr;
    n = RoundUp(n == 0 ? 1 : n);
    if (arena.position == nullptr && !UseBaseBlock(arena)) return nullptr;
    if (n > arena.remaining && !ChainOverflow(arena, n)) return nullptr;
    void* at = arena.position;
    arena.position += n;
    arena.remaining -= n;
    return at;
}

RValue* TempArena_AllocValue() {
    auto* cell = static_cast<ValueCell*>(TempArena_Alloc(sizeof(ValueCell)));
    if (cell == nullptr) return nullptr;
    TempArena& arena = Arena();
    cell->value.i64 = 0;
    cell->value.flags = 0;
    cell->value.kind = VALUE_UNDEFINED;
    cell->next = arena.values;
    arena.values = cell;
    return &cell->value;
}

// Values read through getters hold references (strings, arrays): they are released
// before their memory is reused.
static void ReleaseValues(TempArena& arena) {
    while (arena.values != nullptr) {
        ValueCell* cell = arena.values;
        arena.values = cell->next;
        Value_Destroy(&cell->value);
    }
}

static void FreeOverflow(TempArena& arena) {
    while (arena.overflow != nullptr) {
        OverflowHeader* header = arena.overflow;
        arena.overflow = header->previous;
        MemoryManager::Free(header);
    }
}

void TempArena_Reset() {
    TempArena& arena = Arena();
    ReleaseValues(arena);
    FreeOverflow(arena);
    if (arena.base != nullptr && arena.capacity != arena.baseSize) {
        MemoryManager::Free(arena.base);
        arena.base = nullptr;
    }
    arena.position = nullptr;
    arena.remaining = 0;
    if (!UseBaseBlock(arena)) arena.position = nullptr;
}

void TempArena_Shutdown() {
    TempArena& arena = Arena();
    ReleaseValues(arena);
    FreeOverflow(arena);
    MemoryManager::Free(arena.base);
    arena = TempArena{};
}

size_t TempArena_Capacity() {
    return Arena().capacity;
}
