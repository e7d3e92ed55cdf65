// zlib compression of buffer ranges and inflation of a buffer's used bytes.
#include <zlib.h>

#include <algorithm>

#include "buffer/buffer.h"
#include "code/console.h"
#include "platform/memory_manager.h"

static const char* const kTagBufferZlib = "Files/Buffer/IBuffer";

// A fresh memory-manager block of n bytes (not cleared: zlib fills it).
static BufferBlock AllocBlock(int64_t n) {
    return BufferBlock(static_cast<unsigned char*>(
        MemoryManager::Alloc(static_cast<size_t>(std::max<int64_t>(n, 1)), kTagBufferZlib, __LINE__, false)));
}

BufferBlock IBuffer::Compress(int32_t offset, int32_t rangeSize, int32_t* outLength) {
    if (outLength != nullptr) *outLength = 0;
    int64_t start = 0;
    int64_t length = 0;
    UsedRange(offset, rangeSize, &start, &length);
    if (length <= 0) return nullptr;
    // n / 100 + n + 12 bytes, and never less than zlib's own worst-case bound.
    const uLong capacity = std::max<uLong>(compressBound(static_cast<uLong>(length)),
                                           static_cast<uLong>(length / 100 + length + 12));
    if (capacity > static_cast<uLong>(INT32_MAX)) return nullptr;
    BufferBlock block = AllocBlock(static_cast<int64_t>(capacity));
    if (block == nullptr) return nullptr;
    uLongf written = capacity;
    if (compress2(block.get(), &written, data + start, static_cast<uLong>(length), Z_DEFAULT_COMPRESSION) !=
        Z_OK)
        return nullptr;
    // Shrink to the compressed length; a failed shrink keeps the larger block.
    if (void* smaller = MemoryManager::Realloc(block.get(), written, kTagBufferZlib, __LINE__)) {
        (void)block.release();
        block.reset(static_cast<unsigned char*>(smaller));
    }
    if (outLength != nullptr) *outLength = static_cast<int32_t>(written);
    return block;
}

BufferBlock IBuffer::Decompress(int32_t* outLength) {
    return DecompressCapped(outLength, BUFFER_INFLATE_MAX_OUTPUT);
}

// Gives the output block more room: at least step bytes more, and at least double, so a
// stream that inflates a thousandfold is not copied over and over (growth by a fixed step
// alone would copy quadratically). Never past the cap; false when the cap is reached or
// memory runs out.
static bool GrowOutput(BufferBlock* block, int64_t* capacity, int64_t step, int64_t cap) {
    if (*capacity >= cap) return false;
    const int64_t grown = std::min(*capacity + std::max(step, *capacity), cap);
    void* bigger = MemoryManager::Realloc(block->get(), static_cast<size_t>(grown), kTagBufferZlib, __LINE__);
    if (bigger == nullptr) return false;
    (void)block->release();
    block->reset(static_cast<unsigned char*>(bigger));
    *capacity = grown;
    return true;
}

BufferBlock IBuffer::DecompressCapped(int32_t* outLength, int64_t maxOutput) {
    if (outLength != nullptr) *outLength = 0;
    if (data == nullptr || used <= 0) return nullptr;
    const int64_t cap = std::clamp<int64_t>(maxOutput, 1, INT32_MAX - 512);
    const int64_t step = std::max<int64_t>(8192, 2 * static_cast<int64_t>(used));
    int64_t capacity = std::min(step, cap);
    BufferBlock block = AllocBlock(capacity);
    if (block == nullptr) return nullptr;
    z_stream stream{};
    stream.next_in = data;
    stream.avail_in = static_cast<uInt>(used);
    const int init = inflateInit(&stream);
    if (init != Z_OK) {
        OutputConsole_Printf("inflateInit failed with error:%d\n", init);
        return nullptr;
    }
    int result = Z_OK;
    int64_t total = 0;
    while (result == Z_OK) {
        if (total == capacity && !GrowOutput(&block, &capacity, step, cap)) {
            result = Z_MEM_ERROR;  // past the cap, or out of memory
            break;
        }
        stream.next_out = block.get() + total;
        stream.avail_out = static_cast<uInt>(capacity - total);
        result = inflate(&stream, Z_NO_FLUSH);
        total = capacity - stream.avail_out;
        // All the input used and no stream end: the stream is truncated.
        if (result == Z_BUF_ERROR || (result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0))
            result = Z_BUF_ERROR;
    }
    if (result != Z_STREAM_END) {
        if (total >= cap)
            OutputConsole_Printf("inflate failed with error:%d %s\n", result, "output larger than the limit");
        else
            OutputConsole_Printf("inflate failed with error:%d %s\n", result,
                                 stream.msg != nullptr ? stream.msg : "");
        inflateEnd(&stream);
        return nullptr;
    }
    inflateEnd(&stream);
    if (outLength != nullptr) *outLength = static_cast<int32_t>(total);
    return block;
}
