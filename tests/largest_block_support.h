// The largest block allocated while a watch stands: a test that a loader refuses a lying
// header before it allocates for it. The sanitizers offer the allocation hook; without them
// Hooked() is false and the test leaves that check out.
#pragma once

#include <atomic>
#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*))
    __attribute__((weak));

namespace testsupport {

class LargestBlockWatch {
public:
    LargestBlockWatch()
        : hooked_(__sanitizer_install_malloc_and_free_hooks != nullptr &&
                  __sanitizer_install_malloc_and_free_hooks(NoteBlock, NoteFree) != 0) {
        Largest() = 0;
    }
    ~LargestBlockWatch() { Stop(); }
    LargestBlockWatch(const LargestBlockWatch&) = delete;
    LargestBlockWatch& operator=(const LargestBlockWatch&) = delete;

    // Ends the watch; the largest block seen until now stays readable.
    void Stop() {
        if (hooked_ && !stopped_) __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
        stopped_ = true;
    }
    bool Hooked() const { return hooked_; }
    size_t LargestBlock() const { return Largest(); }

private:
    static std::atomic<size_t>& Largest() {
        static std::atomic<size_t> largest{0};
        return largest;
    }
    static void NoteBlock(const volatile void*, size_t size) {
        size_t seen = Largest().load();
        while (size > seen && !Largest().compare_exchange_weak(seen, size)) {
        }
    }
    static void NoteFree(const volatile void*) {}

    bool hooked_;
    bool stopped_ = false;
};

}  // namespace testsupport
