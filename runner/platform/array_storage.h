// cArrayStorage: the growable element block behind the runtime's name tables
// {capacity, count, growth step, elements}; the block lives in the engine allocator.
// (The pointer-array templates cArray<T*> / cOwningArrayDelete<T*> are a separate unit.)
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/memory_manager.h"

template <typename T>
struct cArrayStorage {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved with the block");

    int32_t capacity = 0;
    int32_t count = 0;
    int32_t growthStep = 8;
    T* elements = nullptr;

    // Makes room for at least n elements, growing in whole growth steps; false when the
    // block cannot grow (the array is then unchanged).
    bool Reserve(int32_t n) {
        if (n <= capacity) return true;
        const int64_t step = growthStep > 0 ? growthStep : 1;
        const int64_t wanted = (static_cast<int64_t>(n) + step - 1) / step * step;
        if (wanted > INT32_MAX) return false;
        void* block =
            MemoryManager::Realloc(elements, static_cast<size_t>(wanted) * sizeof(T), __FILE__, __LINE__);
        if (block == nullptr) return false;
        elements = static_cast<T*>(block);
        capacity = static_cast<int32_t>(wanted);
        return true;
    }

    // Appends an element; false when there is no room and none can be made.
    bool Add(const T& element) {
        if (count == INT32_MAX || !Reserve(count + 1)) return false;
        elements[count++] = element;
        return true;
    }

    // The element at index, or null when index is not below the count.
    T* Get(int32_t index) { return index >= 0 && index < count ? &elements[index] : nullptr; }

    // Frees the element block and empties the array (the growth step stays).
    void Free() {
        MemoryManager::Free(elements);
        elements = nullptr;
        capacity = 0;
        count = 0;
    }
};
