// CBucket: a pool of equal elements carved from large blocks that are never returned.
// Tracked pools serve MemoryManager::Alloc and are found through the pool index;
// untracked pools (member value cells, interpreter stacks) are used directly by
// their owners. Every operation takes the allocator lock.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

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

    // Elements handed out and elements on the free list.
    int32_t HandedOut() const { return handedOut_; }
    int32_t FreeCount() const { return freeCount_; }
    // Bytes lying free in the pool.
    size_t FreeBytes() const { return static_cast<size_t>(freeCount_) * elementSize_; }
    // Elements carved from one pool block.
    size_t ElementsPerBlock() const { return elementsPerBlock_; }

    // Allocator internals, called with the allocator lock held.
    void* AllocUnderLock(bool clear);
    // Frees an element of the pool block starting at blockStart (fatal when misplaced or free).
    void FreeInBlock(uintptr_t blockStart, void* element);
    // True when address is an element of that block that is handed out.
    bool IsElementInUse(uintptr_t blockStart, const void* address) const;

protected:
    constexpr CBucketBase(size_t elementSize, size_t poolBytes, bool tracked)
        : elementSize_(elementSize),
          poolBytes_(poolBytes),
          elementShift_(static_cast<unsigned>(std::countr_zero(elementSize))),
          elementsPerBlock_(poolBytes / elementSize - 1),
          // header, payload, then one in-use bit per element in whole 64-bit words
          blockBytes_(16 + poolBytes + elementSize + (poolBytes / elementSize - 1 + 63) / 64 * 8),
          tracked_(tracked) {}
    ~CBucketBase() = default;

private:
    size_t BlockBytes() const { return blockBytes_; }
    uintptr_t FirstElement(uintptr_t blockStart) const;
    uint64_t* InUseBits(uintptr_t blockStart) const;
    bool MakeBlock();
    uintptr_t ChainBlockOf(const void* address) const;
    uintptr_t BlockOf(const void* element);
    // Index of element in its block, or -1 when it is not at an element boundary.
    int64_t ElementIndex(uintptr_t blockStart, const void* address) const;

    uintptr_t blocks_ = 0;      // newest pool block; each block's first word links to the previous
    void* freeList_ = nullptr;  // each free element's first 8 bytes point to the next
    int32_t handedOut_ = 0;
    int32_t freeCount_ = 0;
    uintptr_t hotBlock_ = 0;  // the block of the last element handed out
    const size_t elementSize_;
    const size_t poolBytes_;
    const unsigned elementShift_;  // element sizes are powers of two: shifts, not divisions
    const size_t elementsPerBlock_;
    const size_t blockBytes_;
    const bool tracked_;
};

template <size_t ElementSize, size_t PoolBytes, bool Tracked>
class CBucket final : public CBucketBase {
    static_assert(ElementSize >= 8 && (ElementSize & (ElementSize - 1)) == 0,
                  "elements hold the free-list link and are aligned to their size");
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
