// The pointer arrays behind the runner's tables: cArray<T*> keeps pointers it does not
// own; cOwningArrayDelete<T*> owns its elements and deletes each one as it leaves the
// array. Growth is always explicit (SetLength); slots are addressed by index and empty
// slots hold null. The slot storage lives in the engine allocator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/memory_manager.h"

template <typename T>
class cArray;
template <typename T>
class cOwningArrayDelete;

template <typename T>
class cArray<T*> {
public:
    cArray() = default;
    virtual ~cArray() { Clear(); }
    cArray(const cArray&) = delete;
    cArray& operator=(const cArray&) = delete;

    // Empties slot index (an owning array deletes its element first); false when index is
    // not below the length or there is no storage.
    virtual bool ReleaseElement(uint64_t index) {
        if (index >= length || items == nullptr) return false;
        items[index] = nullptr;
        return true;
    }

    // Resizes to n slots: slots from n on are released in increasing index order, new slots
    // are null, a length of 0 frees the storage. False (nothing changed) when the storage
    // cannot grow to n slots.
    bool SetLength(uint64_t n);

    // Releases every slot, frees the storage and leaves the array empty.
    void Clear();

    // The element at index, or null when index is not below the length.
    T* Get(uint64_t index) const { return index < length && items != nullptr ? items[index] : nullptr; }

    // Stores element at index; the slot's previous element is released first (an owning
    // array deletes it unless it is the same pointer). False when index is not below the length.
    bool Set(uint64_t index, T* element) {
        if (index >= length || items == nullptr) return false;
        if (items[index] != element) ReleaseElement(index);
        items[index] = element;
        return true;
    }

    uint64_t length = 0;  // the number of slots
    T** items = nullptr;  // the slot storage; null when the length is 0
};

template <typename T>
class cOwningArrayDelete<T*> : public cArray<T*> {
public:
    cOwningArrayDelete() = default;
    // Deletes every element; the plain array's destructor then finds nothing left.
    ~cOwningArrayDelete() override { this->Clear(); }

    // Deletes the element at index through its own (virtual) destructor and empties the slot.
    // The slot is emptied before the delete, so the element's destructor never sees itself
    // in the array and cannot be deleted twice through it.
    bool ReleaseElement(uint64_t index) override {
        if (index >= this->length || this->items == nullptr) return false;
        std::unique_ptr<T> element(this->items[index]);
        this->items[index] = nullptr;
        return true;
    }
};

template <typename T>
bool cArray<T*>::SetLength(uint64_t n) {
    if (n == length) return true;
    if (n > SIZE_MAX / sizeof(T*)) return false;
    if (n > length) {
        void* grown = MemoryManager::Realloc(items, n * sizeof(T*), __FILE__, __LINE__);
        if (grown == nullptr) return false;
        items = static_cast<T**>(grown);
        std::memset(items + length, 0, (n - length) * sizeof(T*));
        length = n;
        return true;
    }
    for (uint64_t i = n; i < length; ++i) ReleaseElement(i);
    if (n == 0) {
        MemoryManager::Free(items);
        items = nullptr;
    } else if (void* shrunk = MemoryManager::Realloc(items, n * sizeof(T*), __FILE__, __LINE__)) {
        items = static_cast<T**>(shrunk);
    }  // a shrink that cannot move keeps the larger block; only n slots are used
    length = n;
    return true;
}

template <typename T>
void cArray<T*>::Clear() {
    if (length == 0) return;
    if (items != nullptr)
        for (uint64_t i = 0; i < length; ++i) ReleaseElement(i);
    MemoryManager::Free(items);
    items = nullptr;
    length = 0;
}
