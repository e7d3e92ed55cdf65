/*
 * Host_MapStream checks and maps a stream, and the object it returns owns the mapping until
 * Release. Moving empties the source, so no range is unmapped twice.
 */
#include "host/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <utility>

HostMappedFile::~HostMappedFile() {
    Release();
}

HostMappedFile::HostMappedFile(HostMappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

HostMappedFile& HostMappedFile::operator=(HostMappedFile&& other) noexcept {
    // Without this test, a self-move would unmap the bytes and leave the object empty.
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void HostMappedFile::Release() {
    if (data_ != nullptr) munmap(const_cast<uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

HostMappedFile Host_MapStream(FILE* stream, size_t most) {
    HostMappedFile out;
    struct stat info {};
    // Sizes of zero or less go first: mmap refuses length 0, and a negative size would become huge
    // in the unsigned comparison.
    if (stream == nullptr || fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<uint64_t>(info.st_size) > most) {
        return out;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(stream), 0);
    if (p == MAP_FAILED) return out;
    out.data_ = static_cast<const uint8_t*>(p);
    out.size_ = size;
    return out;
}
