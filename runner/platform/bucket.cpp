#include "platform/bucket.h"

#include <cstring>

#include "platform/memory_internal.h"
#include "platform/pool_index.h"

// Pool block layout: [0, 8) link to the previous block, [8, 16) owning pool (tracked
// pools), then the payload of PoolBytes + ElementSize bytes holding the elements, then
// one in-use bit per element so that a second free of an element is caught.
static constexpr size_t kBlockHeaderBytes = 16;
static constexpr unsigned char kPayloadFill = 0x78;

static void* LoadLink(const void* element) {
    void* next;
    std::memcpy(&next, element, sizeof next);
    return next;
}

static void StoreLink(void* element, void* next) {
    std::memcpy(element, &next, sizeof next);
}

uintptr_t CBucketBase::FirstElement(uintptr_t blockStart) const {
    return (blockStart + kBlockHeaderBytes + elementSize_) & ~(uintptr_t{elementSize_} - 1);
}

uint64_t* CBucketBase::InUseBits(uintptr_t blockStart) const {
    return reinterpret_cast<uint64_t*>(blockStart + kBlockHeaderBytes + poolBytes_ + elementSize_);
}

int64_t CBucketBase::ElementIndex(uintptr_t blockStart, const void* address) const {
    const auto p = reinterpret_cast<uintptr_t>(address);
    const uintptr_t first = FirstElement(blockStart);
    if (p < first) return -1;
    const uintptr_t offset = p - first;
    if ((offset & (elementSize_ - 1)) != 0) return -1;
    const size_t index = offset >> elementShift_;
    return index < elementsPerBlock_ ? static_cast<int64_t>(index) : -1;
}

bool CBucketBase::MakeBlock() {
    auto* block = static_cast<unsigned char*>(MemoryManager_AllocPoolBlock(BlockBytes()));
    if (block == nullptr) return false;
    const auto start = reinterpret_cast<uintptr_t>(block);
    std::memset(block + kBlockHeaderBytes, kPayloadFill, poolBytes_ + elementSize_);
    std::memset(InUseBits(start), 0, BlockBytes() - (kBlockHeaderBytes + poolBytes_ + elementSize_));
    if (tracked_ && !PoolIndex_Insert(start, start + BlockBytes() - 1, this)) {
        MemoryManager_FreePoolBlock(block);
        return false;
    }
    std::memcpy(block, &blocks_, sizeof blocks_);
    CBucketBase* owner = tracked_ ? this : nullptr;
    std::memcpy(block + 8, &owner, sizeof owner);
    blocks_ = start;
    // Pushed first to last, so the last element is handed out first.
    const uintptr_t first = FirstElement(start);
    const size_t count = ElementsPerBlock();
    for (size_t i = 0; i < count; ++i) {
        auto* element = reinterpret_cast<void*>(first + i * elementSize_);
        StoreLink(element, freeList_);
        freeList_ = element;
    }
    freeCount_ += static_cast<int32_t>(count);
    return true;
}

uintptr_t CBucketBase::ChainBlockOf(const void* address) const {
    const auto p = reinterpret_cast<uintptr_t>(address);
    const size_t bytes = BlockBytes();
    for (uintptr_t block = blocks_; block != 0;) {
        if (p >= block && p - block < bytes) return block;
        std::memcpy(&block, reinterpret_cast<const void*>(block), sizeof block);
    }
    return 0;
}

uintptr_t CBucketBase::BlockOf(const void* element) {
    const auto p = reinterpret_cast<uintptr_t>(element);
    if (hotBlock_ != 0 && p >= hotBlock_ && p - hotBlock_ < BlockBytes()) return hotBlock_;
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

void* CBucketBase::AllocUnderLock(bool clear) {
    if (freeList_ == nullptr && !MakeBlock()) return nullptr;
    void* element = freeList_;
    freeList_ = LoadLink(element);
    ++handedOut_;
    --freeCount_;
    const uintptr_t block = BlockOf(element);
    const int64_t index = ElementIndex(block, element);
    if (index < 0) MemoryManager_Fatal("CBucket: free list element %p is misplaced\n", element);
    InUseBits(block)[index / 64] |= uint64_t{1} << (index % 64);
    if (clear) std::memset(element, 0, elementSize_);
    return element;
}

void CBucketBase::FreeInBlock(uintptr_t blockStart, void* element) {
    const int64_t index = ElementIndex(blockStart, element);
    if (index < 0)
        MemoryManager_Fatal(
            "MemoryManager::Free: %p is inside a pool block but not the start of an element\n", element);
    uint64_t& word = InUseBits(blockStart)[index / 64];
    const uint64_t bit = uint64_t{1} << (index % 64);
    if ((word & bit) == 0) MemoryManager_Fatal("MemoryManager::Free: %p is freed twice\n", element);
    word &= ~bit;
    StoreLink(element, freeList_);
    freeList_ = element;
    --handedOut_;
    ++freeCount_;
}

bool CBucketBase::IsElementInUse(uintptr_t blockStart, const void* address) const {
    const int64_t index = ElementIndex(blockStart, address);
    return index >= 0 && (InUseBits(blockStart)[index / 64] >> (index % 64) & 1) != 0;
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
    handedOut_ = 0;
    hotBlock_ = 0;
}

bool CBucketBase::Validate() {
    RecursiveLockGuard guard(MemoryManager_Lock());
    int64_t checked = 0;
    for (void* element = freeList_; element != nullptr; element = LoadLink(element)) {
        const uintptr_t block = ChainBlockOf(element);
        const int64_t index = block != 0 ? ElementIndex(block, element) : -1;
        if (index < 0 || (InUseBits(block)[index / 64] >> (index % 64) & 1) != 0 || ++checked > freeCount_)
            MemoryManager_Fatal("CBucket::Validate: free list element %p is corrupt (after %lld checked)\n",
                                element, static_cast<long long>(checked));
    }
    return true;
}
