#include "host/memory_pages.h"

#include <link.h>
#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <utility>

namespace {

constexpr size_t kPageBytes = 4096;
// Blocks below this come from the heap (the C library's largest mapping threshold).
constexpr int kHeapBlockLimit = 32 << 20;
// The heap's free top is given back to the system only beyond this.
constexpr int kKeptFreeBytes = 128 << 20;
// HostZeroedBytes of at least this many bytes are fresh zero pages.
constexpr size_t kMappedZeroedBytes = size_t{64} << 10;

// The whole pages of pageBytes (a power of two) inside [address, address + bytes), as
// [first, end); false when there is none or the range wraps the address space.
bool WholePagesIn(void* address, size_t bytes, size_t pageBytes, uintptr_t* first, uintptr_t* end) {
    const auto start = reinterpret_cast<uintptr_t>(address);
    if (address == nullptr || start + bytes < start || start > UINTPTR_MAX - pageBytes) return false;
    const uintptr_t mask = ~(uintptr_t{pageBytes} - 1);
    *first = (start + pageBytes - 1) & mask;
    *end = (start + bytes) & mask;
    return *first < *end;
}

}  // namespace

bool Host_AdviseHugePages(void* address, size_t bytes) {
    uintptr_t first = 0, end = 0;
    if (!WholePagesIn(address, bytes, kHostHugePageBytes, &first, &end)) return false;
#if defined(MADV_HUGEPAGE)
    return madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE) == 0;
#else
    return false;
#endif
}

bool Host_PrefaultPages(void* address, size_t bytes) {
    uintptr_t first = 0, end = 0;
    if (!WholePagesIn(address, bytes, kPageBytes, &first, &end)) return false;
    // Older C library headers lack the name; kernels before 5.14 refuse the value (EINVAL).
#if defined(MADV_POPULATE_WRITE)
    constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
    constexpr int kPopulateWrite = 23;
#endif
    return madvise(reinterpret_cast<void*>(first), end - first, kPopulateWrite) == 0;
}

bool Host_KeepFreedMemory() {
#if defined(__GLIBC__)
    return mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit) == 1 && mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes) == 1;
#else
    return false;
#endif
}

namespace {

// Advises away the whole pages of each read-only loadable segment of the first object
// dl_iterate_phdr names, the program itself; stops there.
int ReleaseReadOnlySegments(dl_phdr_info* info, size_t, void* data) {
    auto* advised = static_cast<size_t*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
        uintptr_t first = 0, end = 0;
        if (!WholePagesIn(reinterpret_cast<void*>(info->dlpi_addr + segment.p_vaddr), segment.p_memsz,
                          kPageBytes, &first, &end))
            continue;
        if (madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED) == 0) *advised += end - first;
    }
    return 1;
}

}  // namespace

size_t Host_ReleaseProgramCodePages() {
    size_t advised = 0;
    dl_iterate_phdr(ReleaseReadOnlySegments, &advised);
    return advised;
}

void* Host_MapZeroedPages(size_t bytes) {
    if (bytes == 0) return nullptr;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void Host_UnmapZeroedPages(void* block, size_t bytes) {
    if (block != nullptr && bytes != 0) munmap(block, bytes);
}

HostZeroedBytes::HostZeroedBytes(size_t bytes) : size_(bytes) {
    if (bytes >= kMappedZeroedBytes) data_ = static_cast<uint8_t*>(Host_MapZeroedPages(bytes));
    mapped_ = data_ != nullptr;
    if (!mapped_ && bytes != 0) data_ = new uint8_t[bytes]();
}

HostZeroedBytes::~HostZeroedBytes() {
    Release();
}

HostZeroedBytes::HostZeroedBytes(HostZeroedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

HostZeroedBytes& HostZeroedBytes::operator=(HostZeroedBytes&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

void HostZeroedBytes::Release() {
    if (mapped_) {
        Host_UnmapZeroedPages(data_, size_);
    } else {
        delete[] data_;
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}
