// CBucket: a pool of equal elements carved from large blocks that are never returned.
// Tracked pools serve MemoryManager::Alloc (through the per-thread caches) and are
// found through the pool index; untracked pools (member value cells, interpreter
// stacks) are used directly by their owners. Every operation takes the allocator lock.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

// A free element on its way to or from a thread cache, with its in-use flag.
struct PoolElement {
    void* element;
    uint8_t* inUse;
};

// The values of a pool element's in-use flag (one byte per element, so that threads
// touching neighbouring elements never write the same memory). Each thread with a cache
// has an id from 1 to kMaxPoolThreadId and stamps it on the elements it hands out, so
// that it can free its own elements with a plain store; a free from any other thread
// takes an atomic exchange. Every element leaving a free list must carry the free value
// its list expects, so even two frees racing on two threads are caught.
inline constexpr uint8_t kElementFree = 0;
// Free: freed by a thread other than the one that handed it out; lies in the freeing
// thread's cache until that cache gives it back.
inline constexpr uint8_t kElementFreedElsewhere = 0xFF;
// Handed out by a thread without a cache, or by CBucket::Alloc.
inline constexpr uint8_t kElementTakenUnowned = 0xFE;
// The id of a thread without a cache; never stamped on an element.
inline constexpr uint8_t kNoPoolThreadId = 0xFD;
inline constexpr uint8_t kMaxPoolThreadId = 0xFC;

// True for the two free values of an in-use flag.
inline bool ElementFlagIsFree(uint8_t flag) {
    return flag == kElementFree || flag == kElementFreedElsewhere;
}

class CBucketBase {
public:
    // Forgets the pool's blocks and free list (handed-out count 0; the free count stays).
    virtual void Reset();
    // Checks that every free element lies in one of the pool's blocks and is marked
    // free; a stray element is fatal. Returns true (it does not return otherwise).
    virtual bool Validate();
    // The size of one element.
    virtual size_t GetElementSize() const = 0;
    // Gives back an element; false when it lies in no block of this pool. An interior
    // address or an element that is already free is fatal.
    virtual bool Free(void* element);

    // Hands out one element (zeroed whole when clear); null when no block can be made.
    void* Alloc(bool clear);
    // Hands out up to count elements (not cleared) into out under one taking of the lock:
    // those that count calls of Alloc would hand out, in another order. The number handed
    // out, short only when no block can be made.
    int AllocMany(void** out, int count);

    // Elements handed out (to callers or to thread caches) and elements lying free here.
    int32_t HandedOut() const { return handedOut_; }
    int32_t FreeCount() const { return freeCount_; }
    // Bytes lying free here.
    size_t FreeBytes() const { return static_cast<size_t>(freeCount_) * elementSize_; }
    // Elements carved from one pool block.
    size_t ElementsPerBlock() const { return elementsPerBlock_; }

    // Allocator internals, called with the allocator lock held.
    void* AllocUnderLock(bool clear);
    // Frees an element of the pool block starting at blockStart (fatal when misplaced or free).
    void FreeInBlock(uintptr_t blockStart, void* element);
    // Moves up to count free elements to out, still marked kElementFree; the number
    // moved (0 when the list is empty and no block can be made).
    int TakeFree(PoolElement* out, int count);
    // Puts count elements back on the free list; each is already marked kElementFree.
    void GiveFree(const PoolElement* elements, int count);
    // Keeps raw memory for the next pool block (MemoryManager_AllocRawPoolBlock of bytes,
    // its pages already written); false, taking nothing, when a spare is already kept or
    // bytes is not this pool's block size.
    bool AdoptSpare(void* raw, size_t bytes);
    // The memory kept for the next block, or null (takes the allocator lock).
    const void* Spare();
    bool HasSpare() { return Spare() != nullptr; }
    // The bytes of one pool block (header, elements and in-use flags).
    size_t BlockBytes() const { return blockBytes_; }

protected:
    constexpr CBucketBase(size_t elementSize, size_t poolBytes, bool tracked)
        : elementSize_(elementSize),
          poolBytes_(poolBytes),
          elementShift_(static_cast<unsigned>(std::countr_zero(elementSize))),
          elementAlign_(elementSize & (~elementSize + 1)),
          elementsPerBlock_(poolBytes / elementSize - 1),
          // header, payload, then one in-use byte per element
          blockBytes_(kHeaderBytes + poolBytes + elementSize + (poolBytes / elementSize - 1)),
          tracked_(tracked),
          // room for 32 batches of the small pools' thread caches at the least
          stackFloor_(static_cast<int32_t>(std::min<size_t>(poolBytes / elementSize - 1, 4096))) {}
    ~CBucketBase() = default;

private:
    // Pool block layout: [0, 8) link to the previous block, [8, 16) owning pool (tracked
    // pools), then the payload of PoolBytes + ElementSize bytes holding the elements,
    // then one in-use flag byte per element. Elements are aligned to the largest power of
    // two dividing their size (their size itself for a power of two): the first one
    // starts on that alignment and each is a whole number of it long.
    static constexpr size_t kHeaderBytes = 16;

    uintptr_t FirstElement(uintptr_t blockStart) const {
        return (blockStart + kHeaderBytes + elementAlign_) & ~(uintptr_t{elementAlign_} - 1);
    }
    uint8_t* InUseFlags(uintptr_t blockStart) const {
        return reinterpret_cast<uint8_t*>(blockStart + kHeaderBytes + poolBytes_ + elementSize_);
    }
    // The in-use flag of the element at address in the pool block starting at
    // blockStart, or null when address is not an element's start.
    uint8_t* InUseFlag(uintptr_t blockStart, const void* address) const {
        const auto p = reinterpret_cast<uintptr_t>(address);
        const uintptr_t first = FirstElement(blockStart);
        const uintptr_t offset = p - first;
        if (p < first || offset % elementSize_ != 0) return nullptr;
        const size_t index = offset / elementSize_;
        if (index >= elementsPerBlock_) return nullptr;
        return InUseFlags(blockStart) + index;
    }
    bool MakeBlock();
    // Takes the next uncarved element of the newest block (uncarved_ > 0) with its flag.
    PoolElement Carve();
    bool IndexBlock(uintptr_t start);
    uintptr_t ChainBlockOf(const void* address) const;
    uintptr_t BlockOf(const void* element);
    // The in-use flag of an element taken from the free list (fatal when misplaced).
    uint8_t* FreeListFlag(void* element);
    // Grows the stack towards room for needed entries, within its limit; the stack may
    // still hold fewer (no memory, or the limit reached).
    void ReserveStack(int64_t needed);
    // True when element lies in a block of this pool, is marked free and (unless
    // expectedFlag is null) has that flag.
    bool IsSoundFreeElement(void* element, const uint8_t* expectedFlag) const;

    uintptr_t blocks_ = 0;      // newest pool block; each block's first word links to the previous
    void* freeList_ = nullptr;  // each free element's first 8 bytes point to the next
    // Elements of the newest block not handed out yet: elements 0 to uncarved_ - 1, taken
    // from the last down once the free list is empty. A new block is prepared element by
    // element as they are taken, not all at once in the allocation that needs it.
    size_t uncarved_ = 0;
    int32_t handedOut_ = 0;
    int32_t freeCount_ = 0;
    uintptr_t hotBlock_ = 0;  // the block of the last element taken from the free list
    const size_t elementSize_;
    const size_t poolBytes_;
    const unsigned elementShift_;  // log2 of the largest power of two dividing the size
    const size_t elementAlign_;    // that power of two
    const size_t elementsPerBlock_;
    const size_t blockBytes_;
    const bool tracked_;
    // Free elements with their flags, kept as a stack beside the free list so that thread
    // caches move whole batches with one copy, and so that taking elements reads none of
    // their memory: a long free list, in the order the elements were freed, costs a cache
    // miss per element. The stack grows with the free elements, up to every element of the
    // pool (16 bytes an entry: twice the memory of the 8-byte pool's elements, a quarter of
    // the 64-byte pool's); when it cannot grow, the free list takes the rest (C run-time
    // memory, made on first use).
    PoolElement* stack_ = nullptr;
    int32_t stackCount_ = 0;
    int32_t stackCapacity_ = 0;
    const int32_t stackFloor_;  // the capacity allowed whatever the pool's size
    size_t blockCount_ = 0;     // pool blocks made (since the last Reset)
    // Memory for the next block, made ahead of need on the preparer's thread (see
    // pool_block_preparer.h); kept across Reset, as it belongs to no block yet.
    void* spare_ = nullptr;
};

template <size_t ElementSize, size_t PoolBytes, bool Tracked>
class CBucket final : public CBucketBase {
    static_assert(ElementSize >= 8 && ElementSize % 8 == 0,
                  "elements hold the free-list link and keep it aligned");
    static_assert(PoolBytes / ElementSize >= 2, "a pool block holds at least one element");

public:
    constexpr CBucket() : CBucketBase(ElementSize, PoolBytes, Tracked) {}
    size_t GetElementSize() const override { return ElementSize; }
};

// The value cells of object members (untracked; counted as free memory by the statistics).
using ValueCellBucket = CBucket<16, 1048576, false>;
extern ValueCellBucket g_ValueCellPool;
// The interpreter's stacks (untracked; its free bytes count in MemoryManager::GetPoolBytes).
using InterpreterStackBucket = CBucket<32768, 1048576, false>;
extern InterpreterStackBucket g_InterpreterStackPool;
