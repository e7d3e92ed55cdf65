// A fixed-length array of plain values in a block of the engine allocator, tagged with the
// source path the allocator's traces name it by. Move-only; freed with the array.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/memory_manager.h"

template <typename T>
class ManagedArray {
    static_assert(std::is_trivially_copyable_v<T>, "the block holds plain values");

public:
    ManagedArray() = default;
    ~ManagedArray() { MemoryManager::Free(data_); }
    ManagedArray(ManagedArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    ManagedArray& operator=(ManagedArray&& other) noexcept {
        if (this != &other) {
            MemoryManager::Free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    ManagedArray(const ManagedArray&) = delete;
    ManagedArray& operator=(const ManagedArray&) = delete;

    // Replaces the contents with count zeroed values in a block named by source; false (and
    // empty) when the count is 0, too large, or memory runs out.
    bool Allocate(size_t count, const char* source, int line) {
        MemoryManager::Free(data_);
        data_ = nullptr;
        size_ = 0;
        if (count == 0 || count > static_cast<size_t>(-1) / sizeof(T)) return false;
        data_ = static_cast<T*>(MemoryManager::Alloc(count * sizeof(T), source, line, true));
        if (data_ != nullptr) size_ = count;
        return data_ != nullptr;
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
};
