#include "host/memory_pages.h"

#include <sys/mman.h>

#include <cstdint>

bool Host_AdviseHugePages(void* address, size_t bytes) {
    const auto start = reinterpret_cast<uintptr_t>(address);
    if (address == nullptr || start + bytes < start || start > UINTPTR_MAX - kHostHugePageBytes) return false;
    const uintptr_t first = (start + kHostHugePageBytes - 1) & ~(uintptr_t{kHostHugePageBytes} - 1);
    const uintptr_t end = (start + bytes) & ~(uintptr_t{kHostHugePageBytes} - 1);
    if (first >= end) return false;
#if defined(MADV_HUGEPAGE)
    return madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE) == 0;
#else
    return false;
#endif
}
