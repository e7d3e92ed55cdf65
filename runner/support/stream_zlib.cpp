#include "support/stream_zlib.h"

#include <zlib.h>

#include <algorithm>

#include "code/console.h"
#include "platform/memory_manager.h"

namespace {

constexpr int64_t kPieceBytes = 16384;
// Result of Inflate when the output would pass its cap.
constexpr int kInflateTooLarge = -100;

}  // namespace

// zlib's allocator: cleared blocks from the engine allocator.
static voidpf ZAlloc(voidpf /*opaque*/, uInt items, uInt size) {
    size_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(items), static_cast<size_t>(size), &bytes)) return Z_NULL;
    return MemoryManager::Alloc(bytes, __FILE__, __LINE__, true);
}

static void ZFree(voidpf /*opaque*/, voidpf address) {
    MemoryManager::Free(address);
}

// Inflates inputSize bytes into destination in 16 KiB pieces. 0 at the end of the zlib
// stream; Z_DATA_ERROR (-3) for bad data, a dictionary request or input that runs out
// before the end; another zlib error or kInflateTooLarge otherwise.
static int Inflate(const uint8_t* input, int64_t inputSize, CStream* destination, int64_t maxOutput) {
    z_stream z{};
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    int result = inflateInit(&z);
    if (result != Z_OK) return result;
    uint8_t piece[kPieceBytes];
    int64_t fed = 0;
    while (true) {
        if (z.avail_in == 0 && fed < inputSize) {
            const int64_t take = std::min(kPieceBytes, inputSize - fed);
            z.next_in = const_cast<Bytef*>(input + fed);
            z.avail_in = static_cast<uInt>(take);
            fed += take;
        }
        z.next_out = piece;
        z.avail_out = static_cast<uInt>(kPieceBytes);
        result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
        // No progress with a fresh output piece: zlib wants input, and there is none left.
        if (result == Z_BUF_ERROR && z.avail_in == 0 && fed >= inputSize) result = Z_DATA_ERROR;
        if (result != Z_OK && result != Z_STREAM_END) break;
        const int64_t produced = kPieceBytes - z.avail_out;
        if (produced > maxOutput - destination->GetPosition()) {
            result = kInflateTooLarge;
            break;
        }
        if (produced > 0 && destination->WriteBuffer(piece, produced) != produced) {
            result = Z_MEM_ERROR;
            break;
        }
        if (result == Z_STREAM_END) break;
    }
    inflateEnd(&z);
    return result == Z_STREAM_END ? 0 : result;
}

std::unique_ptr<CStream> ZDecompressStream(CStream* source, int64_t maxOutput) {
    if (source == nullptr) return nullptr;
    const uint32_t declared = static_cast<uint32_t>(source->ReadInteger());
    const int64_t remaining = source->GetCapacity() - source->GetPosition();
    // The size comes from outside: the input never reaches past the source's end.
    const int64_t inputSize = declared != 0 ? std::min<int64_t>(declared, remaining) : remaining;
    const uint8_t* input = source->GetBuffer() + source->GetPosition();
    source->Seek(inputSize, 1);
    DebugConsole_Printf("ZDecompressStream %d\n", static_cast<int32_t>(declared));
    auto result = std::make_unique<CStream>();
    if (Inflate(input, inputSize, result.get(), maxOutput) != 0) return nullptr;
    DebugConsole_Printf("Done ZDecompressStream\n");
    result->ShrinkToPosition();  // readers see exactly the inflated bytes, no growth slack
    result->Seek(0, 0);
    return result;
}
