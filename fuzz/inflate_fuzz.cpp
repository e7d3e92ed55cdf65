// Fuzz target for buffer decompression: arbitrary bytes as the used bytes of a buffer,
// inflated with a small output cap. A stream that inflates is compressed and inflated
// again and must come back the same; anything else must be refused cleanly (null, one
// console line). The libFuzzer build is made by hand (clang -fsanitize=fuzzer,address
// against a clang build of runner_core); the replay test in tests/buffer runs
// InflateFuzz_Run over the seed corpus in fuzz/corpus/inflate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "buffer/buffer.h"
#include "code/console.h"
#include "fuzz_support.h"

namespace inflate_fuzz {

// Paths of InflateFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum InflateFuzzPath : unsigned {
    kInflateFuzzInflated = 1,  // a complete zlib stream was inflated and round-tripped
    kInflateFuzzRefused = 2,   // the bytes were refused
    kInflateFuzzCapped = 4,    // refused because the output passed the cap
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;
constexpr int64_t kFuzzMaxOutput = 1 << 18;

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

// Inflates the bytes; returns the InflateFuzzPath bits reached.
unsigned InflateFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0 || size > kFuzzMaxInput) return 0;
    auto b = Buffer_Make(static_cast<int32_t>(size), BUFFER_FIXED, 1);
    std::memcpy(b->data, data, size);
    b->used = static_cast<int32_t>(size);
    int32_t length = -1;
    Console_BeginCapture();
    BufferBlock out = b->DecompressCapped(&length, kFuzzMaxOutput);
    const std::string console = Console_EndCapture();
    if (out == nullptr) {
        Require(length == 0);
        Require(console.rfind("inflate failed with error:", 0) == 0 &&
                console.find('\n') == console.size() - 1);
        return kInflateFuzzRefused |
               (console.find("output larger than the limit") != std::string::npos ? kInflateFuzzCapped : 0u);
    }
    Require(console.empty() && length >= 0 && length <= kFuzzMaxOutput);
    // The inflated bytes survive a round trip through Compress and Decompress.
    auto again = Buffer_Make(length, BUFFER_GROW, 1);
    if (length > 0) std::memcpy(again->data, out.get(), static_cast<size_t>(length));
    again->used = length;
    int32_t packedLength = 0;
    BufferBlock packed = again->Compress(0, -1, &packedLength);
    Require((packed != nullptr) == (length > 0));
    if (packed == nullptr) return kInflateFuzzInflated;
    auto holder = Buffer_MakeEmpty();
    holder->InitOverMemory(packed.release(), packedLength, BUFFER_FIXED, 1, true);
    holder->used = packedLength;
    int32_t backLength = 0;
    BufferBlock back = holder->DecompressCapped(&backLength, kFuzzMaxOutput);
    Require(back != nullptr && backLength == length && std::memcmp(back.get(), out.get(), length) == 0);
    return kInflateFuzzInflated;
}

#ifndef INFLATE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { InflateFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace inflate_fuzz
