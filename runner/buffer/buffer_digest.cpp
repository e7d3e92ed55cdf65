// Base64 text and the MD5, SHA-1 and CRC-32 digests of buffer ranges.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "buffer/buffer.h"
#include "code/crc32.h"
#include "code/value.h"
#include "platform/memory_manager.h"
#include "support/base64.h"
#include "support/digest.h"

template <class Feed>
void IBuffer::ForEachChunk(int64_t start, int64_t length, Feed feed) const {
    while (length > 0) {
        const int64_t chunk = std::min(length, static_cast<int64_t>(size) - start);
        feed(data + start, chunk);
        length -= chunk;
        start = 0;  // only a wrap buffer's range continues past the end
    }
}

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t rangeSize) {
    int64_t start = 0;
    int64_t length = 0;
    UsedRange(offset, rangeSize, &start, &length);
    // 4 characters per 3 bytes: the text must fit a string record and base64_encode's int.
    const int64_t textLength = (length + 2) / 3 * 4;
    char* text = textLength < INT32_MAX ? String_AllocText(static_cast<size_t>(textLength)) : nullptr;
    if (text == nullptr) {
        Value_SetString(out, "");
        return;
    }
    base64_encode(data + start, static_cast<int>(length), text, static_cast<int>(textLength + 1));
    Value_SetStringTakeText(out, text, static_cast<int32_t>(textLength));
}

bool IBuffer::Base64Decode(const char* text, int32_t destOffset, int32_t rangeSize) {
    if (text == nullptr) return false;
    const int capacity = base64_decoded_length(text);
    if (capacity <= 0) return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(capacity));
    const int decoded = base64_decode(text, capacity, bytes.data(), false);
    if (decoded <= 0) return false;
    Buffer_CopyMemory(this, bytes.data(), decoded, 0, rangeSize, destOffset, IsGrow() || size == 0, IsWrap(),
                      false);
    return true;
}

void IBuffer::MD5(RValue* out, int32_t offset, int32_t rangeSize) {
    if (size <= 0) return;
    int64_t start = 0;
    int64_t length = 0;
    DigestRange(offset, rangeSize, &start, &length);
    MD5Context context;
    MD5_Init(&context);
    ForEachChunk(start, length, [&](const unsigned char* bytes, int64_t n) {
        MD5_Update(&context, bytes, static_cast<size_t>(n));
    });
    MD5_Final(&context);
    Value_SetString(out, MD5_ToText(&context).c_str());
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t rangeSize) {
    int64_t start = 0;
    int64_t length = 0;
    DigestRange(offset, rangeSize, &start, &length);
    SHA1Context context;
    SHA1_Init(&context);
    ForEachChunk(start, length, [&](const unsigned char* bytes, int64_t n) {
        SHA1_Update(&context, bytes, static_cast<size_t>(n));
    });
    SHA1_Final(&context);
    Value_SetString(out, SHA1_ToText(&context).c_str());
}

void IBuffer::CRC32(RValue* out, int32_t offset, int32_t rangeSize) {
    int64_t start = 0;
    int64_t length = 0;
    DigestRange(offset, rangeSize, &start, &length);
    uint32_t crc = 0xFFFFFFFFu;
    if (length > 0 && start + length <= size) {
        crc = CRC32_Update(data + start, static_cast<int>(length));
    } else if (length > 0) {
        // A range that wraps continues one register over several chunks. zlib's crc32 is
        // the same polynomial with the register complemented on the way in and out, so
        // its running value is the complement of ours.
        uLong running = 0;
        ForEachChunk(start, length, [&](const unsigned char* bytes, int64_t n) {
            running = crc32_z(running, bytes, static_cast<z_size_t>(n));
        });
        crc = ~static_cast<uint32_t>(running);
    }
    Value_SetReal(out, static_cast<double>(crc));
}
