// Byte copies into and between buffers, and the typed fill of a range.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "buffer/buffer.h"
#include "buffer/buffer_item.h"

namespace {

// Where a copy goes: a block of a given size, wrapping at its end or not.
struct CopySpan {
    unsigned char* bytes;
    int64_t size;
    bool wraps;
};

// What a copy did: the offset after its last byte and the highest chunk end reached.
struct CopyResult {
    int64_t end;
    int64_t highest;
};

int64_t Modulo(int64_t value, int64_t divisor) {
    const int64_t r = value % divisor;
    return r < 0 ? r + divisor : r;
}

// The source side: a start inside [0, length) and a count clipped unless it wraps.
bool PrepareSource(int64_t length, bool wraps, int64_t* offset, int64_t* count) {
    if (length <= 0) return false;
    if (*count < 0) *count = length;
    if (wraps) {
        *offset = Modulo(*offset, length);
    } else {
        *offset = std::clamp<int64_t>(*offset, 0, length - 1);
        *count = std::min(*count, length - *offset);
    }
    return true;
}

// The destination side: an offset inside the block and a count clipped unless it wraps.
bool PrepareDest(int64_t size, bool wraps, int64_t* offset, int64_t* count) {
    if (size <= 0) return false;
    if (wraps) {
        *offset = Modulo(*offset, size);
        return true;
    }
    if (*offset >= size) return false;
    *count = std::min(*count, size - *offset);
    return true;
}

// Copies count bytes in chunks bounded by the end of either side (both prepared).
CopyResult CopyChunks(const CopySpan& dest, int64_t d, const unsigned char* source, int64_t sourceLength,
                      int64_t s, int64_t count) {
    CopyResult result{d, 0};  // no chunk copied: used stays as it is
    while (count > 0) {
        const int64_t chunk = std::min({count, sourceLength - s, dest.size - d});
        std::memmove(dest.bytes + d, source + s, static_cast<size_t>(chunk));
        d += chunk;
        s += chunk;
        count -= chunk;
        result.end = d;
        result.highest = std::max(result.highest, d);
        if (s == sourceLength) s = 0;  // only a wrapping source has more to give
        if (d == dest.size) {
            if (!dest.wraps) break;
            d = 0;
        }
    }
    return result;
}

}  // namespace

int32_t Buffer_CopyMemory(IBuffer* dest, const void* source, int32_t sourceLength, int32_t sourceOffset,
                          int32_t count, int32_t destOffset, bool mayGrow, bool destWraps, bool sourceWraps) {
    if (dest == nullptr || source == nullptr) return -1;
    int64_t s = sourceOffset;
    int64_t n = count;
    if (!PrepareSource(sourceLength, sourceWraps, &s, &n)) return -1;
    int64_t d = std::max<int64_t>(0, destOffset);
    if (mayGrow && dest->IsGrow() && !dest->GrowExactly(d + n)) return -1;
    if (!PrepareDest(dest->size, destWraps, &d, &n)) return -1;
    const CopyResult result = CopyChunks({dest->data, dest->size, destWraps}, d,
                                         static_cast<const unsigned char*>(source), sourceLength, s, n);
    dest->RaiseUsed(result.highest);
    return static_cast<int32_t>(result.end);
}

int32_t Buffer_CopyMemoryToMemory(void* dest, int32_t destLength, const void* source, int32_t sourceLength,
                                  int32_t sourceOffset, int32_t count, int32_t destOffset, bool destWraps,
                                  bool sourceWraps) {
    if (dest == nullptr || source == nullptr) return -1;
    int64_t s = sourceOffset;
    int64_t n = count;
    if (!PrepareSource(sourceLength, sourceWraps, &s, &n)) return -1;
    int64_t d = std::max<int64_t>(0, destOffset);
    if (!PrepareDest(destLength, destWraps, &d, &n)) return -1;
    const CopyResult result = CopyChunks({static_cast<unsigned char*>(dest), destLength, destWraps}, d,
                                         static_cast<const unsigned char*>(source), sourceLength, s, n);
    return static_cast<int32_t>(result.end);
}

void IBuffer::CopyTo(int32_t sourceOffset, int32_t rangeSize, IBuffer* dest, int32_t destOffset) {
    if (dest == nullptr || rangeSize == 0 || sourceOffset >= used) return;
    Buffer_CopyMemory(dest, data, size, sourceOffset, rangeSize, destOffset,
                      dest->IsGrow() || dest->size == 0, dest->IsWrap(), IsWrap());
}

// ---- Fill --------------------------------------------------------------------------------

namespace {

// Writes n bytes (a pattern, or zeros when pattern is null) at a stream offset of a
// block, wrapping at its end when it wraps (a non-wrapping range is inside already). In a
// wrap block only the last size bytes of a longer run stay, so only they are written.
void StoreRun(const CopySpan& span, int64_t at, const unsigned char* pattern, int64_t n) {
    if (span.wraps && n > span.size) {
        const int64_t lost = n - span.size;
        at += lost;
        if (pattern != nullptr) pattern += lost;
        n = span.size;
    }
    while (n > 0) {
        const int64_t offset = span.wraps ? at % span.size : at;
        const int64_t chunk = std::min(n, span.size - offset);
        if (pattern != nullptr) {
            std::memcpy(span.bytes + offset, pattern, static_cast<size_t>(chunk));
            pattern += chunk;
        } else {
            std::memset(span.bytes + offset, 0, static_cast<size_t>(chunk));
        }
        at += chunk;
        n -= chunk;
    }
}

// The offset of the next copy at or after cursor: every stride bytes from the range's
// start, or the next multiple of the alignment.
int64_t NextCopyAt(int64_t cursor, int64_t start, int64_t stride, int64_t alignment) {
    if (stride > 0) return start + (cursor - start + stride - 1) / stride * stride;
    return (cursor + alignment - 1) / alignment * alignment;
}

// A wrap buffer's fill over a range longer than the block writes the same bytes lap after
// lap, and the last write to each byte decides it. Once the first copy is placed the
// copies repeat every period bytes (the stride, or the copy length rounded up to the
// alignment), and the block every size bytes, so the writes repeat every lap of
// lcm(period, size) bytes. Whole laps are dropped from the range's length while at least
// two remain after the first copy: every byte's last write is then still in them (a copy
// cut short by the range's end has a whole one a lap earlier, and padding left as it was
// has nothing later). The result is the same; the work is at most three laps instead of
// the whole range (up to 2^31 bytes).
int64_t WithoutOverwrittenLaps(int64_t length, int64_t firstCopyOffset, int64_t copyLength, int64_t stride,
                               int64_t alignment, int64_t size) {
    if (copyLength <= 0) return length;  // padding only: StoreRun bounds it
    const int64_t period = stride > 0 ? stride : (copyLength + alignment - 1) / alignment * alignment;
    const int64_t lap = std::lcm(period, size);  // both below 2^32: no overflow
    const int64_t periodic = length - firstCopyOffset;
    if (periodic / 3 <= lap) return length;  // (3 * lap itself may not fit)
    return length - (periodic - 2 * lap) / lap * lap;
}

}  // namespace

void IBuffer::Fill(int32_t offset, int32_t rangeSize, int32_t itemType, const RValue* value, int32_t stride,
                   bool zeroPadding) {
    if (size <= 0 || !BufferItem_IsType(itemType)) return;
    BufferItem item;
    if (!BufferItem_Form(itemType, value, &item)) return;
    int64_t start = offset;
    int64_t length = rangeSize < 0 ? size : rangeSize;
    if (IsWrap()) {
        start = Modulo(start, size);
    } else {
        if (start < 0 || start >= size) return;
        length = std::min<int64_t>(length, size - start);
    }
    if (length <= 0) return;
    const CopySpan span{data, size, IsWrap()};
    const int64_t copyLength = stride > 0 ? std::min<int64_t>(item.length, stride) : item.length;
    const int64_t step = std::max<int64_t>(alignment, 1);
    if (IsWrap()) {
        const int64_t firstCopyOffset = NextCopyAt(start, start, stride, step) - start;
        length = WithoutOverwrittenLaps(length, firstCopyOffset, copyLength, stride, step, size);
    }
    const int64_t end = start + length;
    int64_t cursor = start;
    while (cursor < end) {
        const int64_t at = NextCopyAt(cursor, start, stride, step);
        if (copyLength <= 0 || at + copyLength > end) break;  // the rest is padding
        if (zeroPadding) StoreRun(span, cursor, nullptr, at - cursor);
        StoreRun(span, at, item.bytes, copyLength);
        cursor = at + copyLength;
    }
    if (zeroPadding) StoreRun(span, cursor, nullptr, end - cursor);
    RaiseUsed(IsWrap() && end > size ? size : end);
}
