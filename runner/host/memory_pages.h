// Hints to the system about how the process uses large blocks of its memory.
#pragma once

#include <cstddef>
#include <cstdint>

// The size of a huge page: the alignment and size a block needs to be backed by them.
constexpr size_t kHostHugePageBytes = size_t{2} << 20;

// Asks the system to back the whole huge pages of [address, address + bytes) with huge
// pages, so a walk over the block needs one address translation per 2 MiB instead of one
// per 4 KB. Only whole huge pages inside the range are advised, so no neighbouring memory
// changes its treatment. False when the range holds no whole huge page or the system
// declines (no huge page support); the memory then keeps working with ordinary pages.
bool Host_AdviseHugePages(void* address, size_t bytes);

// Makes the pages of [address, address + bytes) present and writable now, as a first write
// to each would, without changing a byte of them: a thread that is not in a hurry takes
// the page faults that a first write elsewhere would otherwise take. Only whole 4 KiB pages
// inside the range are touched. False when the system cannot do it (the pages then fault
// on first use, as before) or the range holds no whole page.
bool Host_PrefaultPages(void* address, size_t bytes);

// Keeps the memory the process frees for its next allocations instead of handing it back to
// the system at once: large blocks come from the heap rather than mappings of their own, and
// the heap gives back its free top only past a large amount. A page the system has to hand
// out afresh costs a fault on its first touch (tens of microseconds on a virtual machine), so
// work that makes and drops megabytes of temporaries, a room's tile cache read or written
// at every room start, would otherwise pay for every page of them each time. False when the
// C library offers no such setting (the defaults then stay).
bool Host_KeepFreedMemory();

// Lets the system take back the pages of the program's own code and constant data that are
// in memory now (its loadable segments that are never written; relocated and writable data
// stay): the code that loaded and prepared the game has run, and the pages the running game
// still needs come back, unchanged from the program file, at their next use. Worth it once,
// when start-up is done and before the first frame adds the driver's storage. The number
// of bytes advised (0 when the system offers no such advice).
size_t Host_ReleaseProgramCodePages();

// A block of bytes of fresh zero pages straight from the system (null when it has none): a
// page takes memory only at its first write, so a large block of which only a few parts
// are ever written costs those parts alone. Reading a page never written gives zeros.
// Given back with Host_UnmapZeroedPages and the same byte count.
void* Host_MapZeroedPages(size_t bytes);
void Host_UnmapZeroedPages(void* block, size_t bytes);

// Zeroed bytes whose pages take memory only once written: fresh zero pages (Host_MapZeroedPages)
// for a block of 64 KiB or more, an ordinary zeroed block below that (or when the system has
// no pages to give). For large buffers of which only a part is ever written.
class HostZeroedBytes {
public:
    HostZeroedBytes() = default;
    explicit HostZeroedBytes(size_t bytes);
    ~HostZeroedBytes();
    HostZeroedBytes(HostZeroedBytes&& other) noexcept;
    HostZeroedBytes& operator=(HostZeroedBytes&& other) noexcept;
    HostZeroedBytes(const HostZeroedBytes&) = delete;
    HostZeroedBytes& operator=(const HostZeroedBytes&) = delete;

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    void Release();
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
};
