// Huge-page advice: only the whole huge pages inside a range are advised (the system's map
// of the process shows which areas carry the advice), and ranges that hold no whole huge
// page, or none at all, are refused; prefaulting, kept freed memory, and zero pages that take
// memory only where written; the program's own code and constant pages given back.
#include "host/memory_pages.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace memory_pages_test {

namespace {

// An anonymous mapping of bytes, unmapped at the end of the scope.
class Mapping {
public:
    explicit Mapping(size_t bytes) : bytes_(bytes) {
        void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = at == MAP_FAILED ? nullptr : static_cast<char*>(at);
    }
    ~Mapping() {
        if (base_ != nullptr) munmap(base_, bytes_);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    char* base() const { return base_; }

private:
    char* base_ = nullptr;
    size_t bytes_;
};

char* NextHugePage(char* at) {
    const auto address = reinterpret_cast<uintptr_t>(at);
    return reinterpret_cast<char*>((address + kHostHugePageBytes - 1) & ~(uintptr_t{kHostHugePageBytes} - 1));
}

// The rest of the line starting with field (as "VmFlags:") in the area of the process's map
// holding address; nothing when no area holds it or the area has no such line.
std::optional<std::string> SmapsFieldAt(const void* address, const std::string& field) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
            continue;
        }
        if (inside && line.rfind(field, 0) == 0) return line.substr(field.size());
    }
    return std::nullopt;
}

// Whether the area holding address carries huge-page advice ("hg" in its VmFlags line).
std::optional<bool> AdvisedAt(const void* address) {
    const std::optional<std::string> flags = SmapsFieldAt(address, "VmFlags:");
    if (!flags) return std::nullopt;
    return flags->find(" hg") != std::string::npos;
}

// How many of the pages of [base, base + bytes) the process alone maps (what a write to a
// private page makes it), from the system's page map: a page read but never written is the
// shared zero page, mapped but not this process's own. Neighbouring areas, which other
// threads may touch, do not count. Nothing when the page map cannot be read.
std::optional<size_t> OwnPagesIn(const void* base, size_t bytes) {
    constexpr uint64_t kPresent = uint64_t{1} << 63, kExclusive = uint64_t{1} << 56;
    const int map = open("/proc/self/pagemap", O_RDONLY);
    if (map < 0) return std::nullopt;
    std::vector<uint64_t> entries(bytes / 4096);
    const auto at = static_cast<off_t>(reinterpret_cast<uintptr_t>(base) / 4096 * 8);
    const ssize_t read = pread(map, entries.data(), entries.size() * 8, at);
    close(map);
    if (read != static_cast<ssize_t>(entries.size() * 8)) return std::nullopt;
    size_t own = 0;
    for (uint64_t entry : entries) own += (entry & kPresent) != 0 && (entry & kExclusive) != 0;
    return own;
}

// The resident KiB ("Rss") of the area holding address.
std::optional<long> RssKiBAt(const void* address) {
    const std::optional<std::string> rss = SmapsFieldAt(address, "Rss:");
    if (!rss) return std::nullopt;
    return std::stol(*rss);
}

TEST(HostMemoryPagesTest, RangesWithoutAWholeHugePageAreRefused) {
    Mapping mapping(3 * kHostHugePageBytes);
    ASSERT_NE(mapping.base(), nullptr);
    char* page = NextHugePage(mapping.base());
    struct Case {
        const char* what;
        void* address;
        size_t bytes;
    } cases[] = {
        {"null", nullptr, kHostHugePageBytes},
        {"empty", page, 0},
        {"one byte short of a page", page, kHostHugePageBytes - 1},
        {"a page's worth straddling two pages", page + 4096, kHostHugePageBytes},
        {"wrapping past the end of the address space", page, SIZE_MAX},
    };
    for (const Case& c : cases) EXPECT_FALSE(Host_AdviseHugePages(c.address, c.bytes)) << c.what;
    EXPECT_EQ(AdvisedAt(page), false) << "nothing was advised";
}

TEST(HostMemoryPagesTest, OnlyTheWholeHugePagesInsideTheRangeAreAdvised) {
    Mapping mapping(5 * kHostHugePageBytes);
    ASSERT_NE(mapping.base(), nullptr);
    char* page = NextHugePage(mapping.base());
    // From 4 KB before a huge page to 4 KB after the next one: that page and the next.
    char* start = page - 4096;
    if (start < mapping.base()) {
        page += kHostHugePageBytes;
        start += kHostHugePageBytes;
    }
    if (!Host_AdviseHugePages(start, 2 * kHostHugePageBytes + 8192))
        GTEST_SKIP() << "the system has no huge pages to advise";
    EXPECT_EQ(AdvisedAt(start), false) << "the part before the first whole page";
    EXPECT_EQ(AdvisedAt(page), true);
    EXPECT_EQ(AdvisedAt(page + 2 * kHostHugePageBytes - 1), true);
    EXPECT_EQ(AdvisedAt(page + 2 * kHostHugePageBytes), false) << "the part after the last whole page";
    // The memory works as before.
    page[0] = 1;
    page[2 * kHostHugePageBytes - 1] = 2;
    EXPECT_EQ(page[0] + page[2 * kHostHugePageBytes - 1], 3);
}

// Prefaulting makes every whole page of the range present without changing a byte; the
// partial pages at its ends are left alone, and empty or wrapping ranges are refused.
TEST(HostMemoryPagesTest, PrefaultingMakesTheWholePagesPresentAndKeepsTheirBytes) {
    constexpr size_t kPage = 4096;
    constexpr size_t kPages = 16;
    Mapping mapping(kPages * kPage);
    ASSERT_NE(mapping.base(), nullptr);
    char* base = mapping.base();
    base[3 * kPage + 7] = 42;  // one page written before
    const auto present = [base](size_t page) {
        unsigned char resident = 0;
        return mincore(base + page * kPage, kPage, &resident) == 0 && (resident & 1) != 0;
    };
    EXPECT_FALSE(Host_PrefaultPages(nullptr, kPage));
    EXPECT_FALSE(Host_PrefaultPages(base + 1, kPage - 1)) << "no whole page inside";
    EXPECT_FALSE(Host_PrefaultPages(base, SIZE_MAX)) << "wraps the address space";
    // From inside page 1 to inside page 12: pages 2 to 11.
    if (!Host_PrefaultPages(base + kPage + 100, 11 * kPage))
        GTEST_SKIP() << "the system cannot prefault pages";
    EXPECT_FALSE(present(1));
    for (size_t page = 2; page < 12; ++page) EXPECT_TRUE(present(page)) << "page " << page;
    EXPECT_FALSE(present(12));
    EXPECT_EQ(base[3 * kPage + 7], 42);
    EXPECT_EQ(base[5 * kPage], 0);
}

// Once freed memory is kept, a block of megabytes comes from the heap rather than a mapping
// of its own, and freeing it leaves its pages with the process for the next allocation. A
// sanitizer's allocator takes no such setting, and the call says so.
TEST(MemoryPagesTest, FreedMemoryStaysForTheNextAllocation) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    EXPECT_FALSE(Host_KeepFreedMemory());
#elif defined(__GLIBC__)
    ASSERT_TRUE(Host_KeepFreedMemory());
    constexpr size_t kBytes = size_t{8} << 20;
    const size_t mappedBefore = mallinfo2().hblkhd;
    char* block = static_cast<char*>(std::malloc(kBytes));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBytes);
    asm volatile("" : : "r"(block) : "memory");  // the block is really made and written
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore) << "no mapping of its own";
    std::free(block);
    EXPECT_GE(mallinfo2().fordblks, kBytes) << "the freed pages stay with the heap";
#else
    EXPECT_FALSE(Host_KeepFreedMemory());
#endif
}

// Zero pages take memory only where written: reading the whole block gives zeros and leaves
// its pages absent, a write makes its page alone present. A small block is an ordinary one,
// zeroed as well, and a move hands the bytes over without copying or freeing them.
TEST(HostMemoryPagesTest, ZeroedBytesTakePagesOnlyWhereWritten) {
    constexpr size_t kPage = 4096, kPages = 64;
    HostZeroedBytes big(kPages * kPage);
    ASSERT_NE(big.data(), nullptr);
    EXPECT_EQ(big.size(), kPages * kPage);
    uint8_t* base = big.data();
    ASSERT_EQ(OwnPagesIn(base, big.size()), size_t{0});
    unsigned sum = 0;
    for (size_t i = 0; i < big.size(); ++i) sum += base[i];
    EXPECT_EQ(sum, 0u);
    EXPECT_EQ(OwnPagesIn(base, big.size()), size_t{0}) << "reading takes no memory";
    base[10 * kPage + 5] = 7;
    EXPECT_EQ(OwnPagesIn(base, big.size()), size_t{1}) << "a write takes its page alone";
    HostZeroedBytes moved(std::move(big));
    EXPECT_EQ(moved.data(), base);
    EXPECT_EQ(big.data(), nullptr);
    EXPECT_EQ(big.size(), 0u);
    EXPECT_EQ(moved.data()[10 * kPage + 5], 7);
    HostZeroedBytes small(100);
    ASSERT_NE(small.data(), nullptr);
    EXPECT_EQ(std::count(small.data(), small.data() + small.size(), 0), 100);
    small = std::move(moved);
    EXPECT_EQ(small.data(), base);
    EXPECT_EQ(small.size(), kPages * kPage);
    EXPECT_EQ(HostZeroedBytes(0).data(), nullptr);
    EXPECT_EQ(Host_MapZeroedPages(0), nullptr);
}

// Constant bytes of the test program (its read-only data), a table of pointers (relocated
// when the program is loaded at a chosen address, then made read-only) and a variable it writes.
constexpr size_t kPatternBytes = 512 * 1024;
constexpr std::array<uint8_t, kPatternBytes> MakePattern() {
    std::array<uint8_t, kPatternBytes> bytes{};
    // Two loops, each within the compiler's count of constant-evaluated iterations.
    for (size_t page = 0; page < kPatternBytes / 4096; ++page)
        for (size_t i = page * 4096; i < (page + 1) * 4096; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + page);
    return bytes;
}
constexpr std::array<uint8_t, kPatternBytes> kPattern = MakePattern();
const char* const kNames[] = {"first", "second", "third"};
int g_written = 0;

unsigned PatternSum() {
    const volatile uint8_t* bytes = kPattern.data();
    unsigned sum = 0;
    for (size_t i = 0; i < kPatternBytes; ++i) sum += bytes[i] * static_cast<unsigned>(i % 7 + 1);
    return sum;
}

// The program's code and constant data leave memory and come back unchanged at their next
// use; what it wrote, and its relocated tables, stay as they were.
TEST(HostMemoryPagesTest, ReleasedCodePagesComeBackUnchangedAndWrittenDataStays) {
    g_written = 12345;
    const unsigned sum = PatternSum();
    const std::optional<long> before = RssKiBAt(kPattern.data());
    ASSERT_TRUE(before.has_value());
    const size_t advised = Host_ReleaseProgramCodePages();
    EXPECT_GT(advised, kPatternBytes) << "the constant data and the code are advised";
    const std::optional<long> after = RssKiBAt(kPattern.data());
    ASSERT_TRUE(after.has_value());
    EXPECT_LT(*after, *before - long{kPatternBytes / 2048}) << "the pattern's pages went";
    EXPECT_EQ(PatternSum(), sum);
    EXPECT_EQ(g_written, 12345);
    EXPECT_STREQ(kNames[0], "first");
    EXPECT_STREQ(kNames[2], "third");
}

}  // namespace

}  // namespace memory_pages_test
