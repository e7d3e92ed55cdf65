// Fuzz target for CStream: arbitrary bytes read as a saved compressed stream, walked with
// typed reads and seeks chosen by the bytes themselves, and read as hexadecimal text.
// Any read outside the buffer or broken invariant ends the run (abort). The libFuzzer
// build is made by hand (clang -fsanitize=fuzzer,address with runner_core); the replay
// test in tests/support runs StreamFuzz_Run over the seed corpus in fuzz/corpus/stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "support/stream.h"
#include "support/stream_zlib.h"

namespace stream_fuzz {

// Paths of StreamFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum StreamFuzzPath : unsigned {
    kStreamFuzzInflated = 1,      // a complete zlib stream was inflated
    kStreamFuzzRefused = 2,       // decompression refused the bytes
    kStreamFuzzStringRead = 4,    // the walk read a string
    kStreamFuzzHexDecoded = 8,    // the bytes began with at least one hex pair
    kStreamFuzzWriteCopied = 16,  // a write into a view copied it first
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 20;
constexpr int64_t kFuzzMaxOutput = 4 << 20;

void Require(bool condition) {
    if (!condition) std::abort();
}

void RequireInside(const CStream& stream) {
    Require(stream.GetPosition() >= 0 && stream.GetPosition() <= stream.GetCapacity());
}

// The bytes as a saved stream: a compressed size and zlib data.
unsigned Decompress(const uint8_t* data, size_t size) {
    CStream source = CStream::View(data, static_cast<int64_t>(size));
    std::unique_ptr<CStream> result = ZDecompressStream(&source, kFuzzMaxOutput);
    RequireInside(source);
    if (result == nullptr) return kStreamFuzzRefused;
    Require(result->GetPosition() == 0 && result->GetCapacity() <= kFuzzMaxOutput);
    // Every inflated byte is readable, and nothing beyond.
    uint8_t sink[4096];
    int64_t total = 0;
    while (int64_t got = result->ReadBuffer(sink, sizeof sink)) total += got;
    Require(total == result->GetCapacity());
    return kStreamFuzzInflated;
}

// Typed reads, seeks and a write, each chosen by the next byte of the walk itself.
unsigned Walk(const uint8_t* data, size_t size) {
    unsigned reached = 0;
    CStream walk = CStream::View(data, static_cast<int64_t>(size));
    for (int step = 0; step < 4096 && walk.GetPosition() < walk.GetCapacity(); ++step) {
        uint8_t op = 0;
        Require(walk.ReadBuffer(&op, 1) == 1);
        switch (op % 8) {
            case 0:
                walk.ReadInteger();
                break;
            case 1:
                walk.ReadLong();
                break;
            case 2:
                walk.ReadReal();
                break;
            case 3: {
                const int64_t before = walk.GetPosition();
                std::optional<std::string> text = walk.ReadString();
                if (text) {
                    reached |= kStreamFuzzStringRead;
                    Require(static_cast<int64_t>(text->size()) <= walk.GetPosition() - before);
                }
                break;
            }
            case 4: {
                uint8_t sink[256];
                const int64_t want = walk.ReadInteger() % 300;
                Require(walk.ReadBuffer(sink, want < 256 ? want : 256) <= 256);
                break;
            }
            case 5:
                walk.Seek(static_cast<int8_t>(op) / 8, op % 3);
                break;
            case 6:
                walk.Seek(walk.ReadLong(), op % 3);
                break;
            case 7:
                if (walk.IsView()) {
                    walk.WriteInteger(static_cast<int32_t>(op));
                    Require(!walk.IsView());
                    reached |= kStreamFuzzWriteCopied;
                }
                break;
        }
        RequireInside(walk);
    }
    return reached;
}

// The bytes (up to the first NUL) as hexadecimal text, decoded and encoded again.
unsigned HexRoundTrip(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CStream hex;
    hex.ConvertFromString(text.c_str());
    const size_t pairs = static_cast<size_t>(hex.GetCapacity());
    Require(pairs * 2 <= std::strlen(text.c_str()));
    hex.Seek(0, 2);
    const std::string again = hex.ConvertToString();
    Require(again.size() == pairs * 2);
    for (size_t i = 0; i < again.size(); ++i)
        Require(again[i] == ((text[i] >= 'a' && text[i] <= 'f') ? text[i] - 'a' + 'A' : text[i]));
    return pairs > 0 ? unsigned{kStreamFuzzHexDecoded} : 0u;
}

}  // namespace

// Runs every drive over the bytes; returns the StreamFuzzPath bits reached.
unsigned StreamFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    // The drives read views over this copy; afterwards it must still equal the input, since
    // a view copies its content before its first write and never writes through.
    const std::string copy(reinterpret_cast<const char*>(data), size);
    const auto* bytes = reinterpret_cast<const uint8_t*>(copy.data());
    const unsigned reached = Decompress(bytes, size) | Walk(bytes, size) | HexRoundTrip(bytes, size);
    Require(size == 0 || std::memcmp(copy.data(), data, size) == 0);
    return reached;
}

#ifndef STREAM_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { StreamFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace stream_fuzz
