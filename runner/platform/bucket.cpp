#include "platform/bucket.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/memory_internal.h"
#include "platform/pool_block_preparer.h"
#include "platform/pool_index.h"

static constexpr unsigned char kPayloadFill = 0x78;
// The allocator's pools past this size leave new elements as the system gave them: the
// fill would cost more than the allocation (up to 32 KiB written for each element on its
// first use), and nothing may read an element before writing it.
static constexpr size_t kLargestFilledElement = 512;

static void* LoadLink(const void* element) {
    void* next;
    std::memcpy(&next, element, sizeof next);
    return next;
}

static void StoreLink(void* element, void* next) {
    std::memcpy(element, &next, sizeof next);
}

static void SetFlag(uint8_t* flag, uint8_t value) {
    std::atomic_ref<uint8_t>(*flag).store(value, std::memory_order_relaxed);
}

// The memory of the next block: the spare made ahead of need when there is one. A further
// block of a pool (grown) made without one lies in the huge-page regions, like the spares,
// and has its pages written in by the preparer while the pool carves it, so the faults of
// its first writes mostly fall on that thread.
static void* NewBlockMemory(void** spare, size_t bytes, bool grown) {
    void* raw = *spare;
    *spare = nullptr;
    if (raw != nullptr) {
        if (void* block = MemoryManager_RecordRawPoolBlock(raw, bytes)) return block;
    }
    void* block = MemoryManager_AllocPoolBlock(bytes, grown);
    if (block != nullptr && grown) PoolBlockPreparer_Prefault(block, bytes);
    return block;
}

bool CBucketBase::AdoptSpare(void* raw, size_t bytes) {
    if (spare_ != nullptr || bytes != blockBytes_) return false;
    spare_ = raw;
    return true;
}

const void* CBucketBase::Spare() {
    RecursiveLockGuard guard(MemoryManager_Lock());
    return spare_;
}

bool CBucketBase::MakeBlock() {
    // A pool that holds no block has not yet shown that it needs more than one: most pools
    // of a game stay within their first block, and writing in that block's pages and a
    // spare behind it for each of them more than doubled the memory the process held at
    // start-up. Its pages fault in as it is carved. A pool that needed a further block will
    // likely need another: from then on, its next one is made ready before it is needed.
    const bool growing = blocks_ != 0;
    auto* block = static_cast<unsigned char*>(NewBlockMemory(&spare_, blockBytes_, growing));
    if (growing) PoolBlockPreparer_Request(this, blockBytes_);
    if (block == nullptr) return false;
    const auto start = reinterpret_cast<uintptr_t>(block);
    // Only the flags are prepared here; each element gets its fill when it is carved.
    std::memset(InUseFlags(start), 0, elementsPerBlock_);
    std::memcpy(block, &blocks_, sizeof blocks_);
    CBucketBase* owner = tracked_ ? this : nullptr;
    std::memcpy(block + 8, &owner, sizeof owner);
    // Indexed last: from then on the block is visible to lock-free lookups.
    if (tracked_ && !IndexBlock(start)) {
        MemoryManager_FreePoolBlock(block);
        return false;
    }
    blocks_ = start;
    ++blockCount_;
    uncarved_ = elementsPerBlock_;
    freeCount_ += static_cast<int32_t>(elementsPerBlock_);
    return true;
}

PoolElement CBucketBase::Carve() {
    // The last element first, as when a whole block was threaded onto the free list.
    const size_t index = --uncarved_;
    auto* element = reinterpret_cast<void*>(FirstElement(blocks_) + index * elementSize_);
    if (elementSize_ <= kLargestFilledElement || !tracked_) std::memset(element, kPayloadFill, elementSize_);
    return PoolElement{element, InUseFlags(blocks_) + index};
}

bool CBucketBase::IndexBlock(uintptr_t start) {
    PoolIndexEntry entry{};
    entry.firstElement = FirstElement(start);
    entry.payloadBytes = elementsPerBlock_ * elementSize_;
    entry.elementMask = elementSize_ - 1;
    entry.inUse = InUseFlags(start);
    entry.elementShift = elementShift_;
    entry.poolSlot = static_cast<uint32_t>(MemoryManager_PoolSlotForSize(elementSize_));
    entry.reciprocal = PoolIndexEntry::ReciprocalOf(elementSize_);
    entry.elementSize = elementSize_;
    entry.start = start;
    entry.last = start + blockBytes_ - 1;
    entry.owner = this;
    entry.elementCount = static_cast<uint32_t>(elementsPerBlock_);
    return PoolIndex_Insert(entry);
}

uintptr_t CBucketBase::ChainBlockOf(const void* address) const {
    const auto p = reinterpret_cast<uintptr_t>(address);
    for (uintptr_t block = blocks_; block != 0;) {
        if (p >= block && p - block < blockBytes_) return block;
        std::memcpy(&block, reinterpret_cast<const void*>(block), sizeof block);
    }
    return 0;
}

uintptr_t CBucketBase::BlockOf(const void* element) {
    const auto p = reinterpret_cast<uintptr_t>(element);
    if (hotBlock_ != 0 && p >= hotBlock_ && p - hotBlock_ < blockBytes_) return hotBlock_;
    uintptr_t block = 0;
    if (tracked_) {
        const PoolIndexEntry* entry = PoolIndex_Find(element);
        block = entry != nullptr && entry->owner == this ? entry->start : 0;
    } else {
        block = ChainBlockOf(element);
    }
    if (block == 0) MemoryManager_Fatal("CBucket: free list element %p lies in no pool block\n", element);
    hotBlock_ = block;
    return block;
}

uint8_t* CBucketBase::FreeListFlag(void* element) {
    uint8_t* flag = InUseFlag(BlockOf(element), element);
    if (flag == nullptr) MemoryManager_Fatal("CBucket: free list element %p is misplaced\n", element);
    return flag;
}

// Marks a free element taken (by no thread cache); one still marked in use is fatal.
static void MarkTaken(const PoolElement& taken) {
    if (std::atomic_ref<uint8_t>(*taken.inUse).load(std::memory_order_relaxed) != kElementFree)
        MemoryManager_Fatal("MemoryManager: %p was freed twice (it is in use but on a free list)\n",
                            taken.element);
    SetFlag(taken.inUse, kElementTakenUnowned);
}

void* CBucketBase::AllocUnderLock(bool clear) {
    PoolElement taken;
    if (TakeFree(&taken, 1) == 0) return nullptr;
    MarkTaken(taken);
    if (clear) std::memset(taken.element, 0, elementSize_);
    return taken.element;
}

int CBucketBase::AllocMany(void** out, int count) {
    RecursiveLockGuard guard(MemoryManager_Lock());
    constexpr int kBatch = 16;
    PoolElement taken[kBatch];
    int made = 0;
    while (made < count) {
        const int wanted = std::min(count - made, kBatch);
        const int got = TakeFree(taken, wanted);
        for (int i = 0; i < got; ++i) {
            MarkTaken(taken[i]);
            out[made++] = taken[i].element;
        }
        if (got < wanted) break;
    }
    return made;
}

int CBucketBase::TakeFree(PoolElement* out, int count) {
    int taken = std::min(count, static_cast<int>(stackCount_));
    stackCount_ -= taken;
    if (taken > 0) std::memcpy(out, stack_ + stackCount_, static_cast<size_t>(taken) * sizeof(PoolElement));
    while (taken < count) {
        if (freeList_ != nullptr) {
            void* element = freeList_;
            freeList_ = LoadLink(element);
            out[taken++] = PoolElement{element, FreeListFlag(element)};
            continue;
        }
        if (uncarved_ == 0 && !MakeBlock()) break;
        out[taken++] = Carve();
    }
    handedOut_ += taken;
    freeCount_ -= taken;
    return taken;
}

void CBucketBase::ReserveStack(int64_t needed) {
    if (needed <= stackCapacity_) return;
    // More entries than the pool has elements are never needed.
    const int64_t limit = static_cast<int64_t>(
        std::min<size_t>(std::max<size_t>(stackFloor_, blockCount_ * elementsPerBlock_), INT32_MAX));
    const int64_t capacity =
        std::min(limit, std::max({needed, int64_t{stackFloor_}, 2 * int64_t{stackCapacity_}}));
    if (capacity <= stackCapacity_) return;
    // realloc keeps the old stack when it fails.
    auto* grown =
        static_cast<PoolElement*>(std::realloc(stack_, static_cast<size_t>(capacity) * sizeof(PoolElement)));
    if (grown == nullptr) return;
    stack_ = grown;
    stackCapacity_ = static_cast<int32_t>(capacity);
}

void CBucketBase::GiveFree(const PoolElement* elements, int count) {
    // What the stack cannot hold goes on the free list.
    ReserveStack(int64_t{stackCount_} + count);
    const int stacked = std::min(count, static_cast<int>(stackCapacity_ - stackCount_));
    for (int i = 0; i < count - stacked; ++i) {
        StoreLink(elements[i].element, freeList_);
        freeList_ = elements[i].element;
    }
    if (stacked > 0)
        std::memcpy(stack_ + stackCount_, elements + (count - stacked),
                    static_cast<size_t>(stacked) * sizeof(PoolElement));
    stackCount_ += stacked;
    handedOut_ -= count;
    freeCount_ += count;
}

void CBucketBase::FreeInBlock(uintptr_t blockStart, void* element) {
    uint8_t* flag = InUseFlag(blockStart, element);
    if (flag == nullptr)
        MemoryManager_Fatal(
            "MemoryManager::Free: %p is inside a pool block but not the start of an element\n", element);
    // An exchange, so that of two threads freeing the same element exactly one wins.
    if (ElementFlagIsFree(std::atomic_ref<uint8_t>(*flag).exchange(kElementFree, std::memory_order_relaxed)))
        MemoryManager_Fatal("MemoryManager::Free: %p is freed twice\n", element);
    const PoolElement freed{element, flag};
    GiveFree(&freed, 1);
}

void* CBucketBase::Alloc(bool clear) {
    RecursiveLockGuard guard(MemoryManager_Lock());
    return AllocUnderLock(clear);
}

bool CBucketBase::Free(void* element) {
    if (element == nullptr) return false;
    RecursiveLockGuard guard(MemoryManager_Lock());
    uintptr_t block = 0;
    if (tracked_) {
        const PoolIndexEntry* entry = PoolIndex_Find(element);
        if (entry != nullptr && entry->owner == this) block = entry->start;
    } else {
        block = ChainBlockOf(element);
    }
    if (block == 0) return false;
    FreeInBlock(block, element);
    return true;
}

void CBucketBase::Reset() {
    RecursiveLockGuard guard(MemoryManager_Lock());
    blocks_ = 0;
    freeList_ = nullptr;
    uncarved_ = 0;
    handedOut_ = 0;
    hotBlock_ = 0;
    stackCount_ = 0;
    blockCount_ = 0;
}

// A free element must lie in one of the pool's blocks, with its own flag marked free.
bool CBucketBase::IsSoundFreeElement(void* element, const uint8_t* expectedFlag) const {
    const uintptr_t block = ChainBlockOf(element);
    uint8_t* flag = block != 0 ? InUseFlag(block, element) : nullptr;
    return flag != nullptr && (expectedFlag == nullptr || flag == expectedFlag) &&
           std::atomic_ref<uint8_t>(*flag).load(std::memory_order_relaxed) == kElementFree;
}

bool CBucketBase::Validate() {
    RecursiveLockGuard guard(MemoryManager_Lock());
    int64_t checked = 0;
    for (int32_t i = 0; i < stackCount_; ++i) {
        if (!IsSoundFreeElement(stack_[i].element, stack_[i].inUse) || ++checked > freeCount_)
            MemoryManager_Fatal("CBucket::Validate: free element %p is corrupt (after %lld checked)\n",
                                stack_[i].element, static_cast<long long>(checked));
    }
    for (void* element = freeList_; element != nullptr; element = LoadLink(element)) {
        if (!IsSoundFreeElement(element, nullptr) || ++checked > freeCount_)
            MemoryManager_Fatal("CBucket::Validate: free list element %p is corrupt (after %lld checked)\n",
                                element, static_cast<long long>(checked));
    }
    return true;
}
