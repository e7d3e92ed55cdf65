/*
 * Keeps a block of bytes with a moving position and stores and loads typed items, raw bytes and
 * text in it. A typed write aligns the position, then meets the end of the block by kind: a fixed
 * buffer refuses, a growing one goes through GrowToHold to ReplaceBlock, a wrapping one carries on
 * at the start. size is the room, used is the high-water mark raised by writes, and wrapPhase
 * holds how far earlier laps shifted the alignment. Peek and Poke take an offset and leave the
 * position alone. Buffer_Fast handles single bytes without alignment or growth.
 */
#include "buffer/buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "buffer/buffer_item.h"
#include "code/value.h"
#include "platform/memory_manager.h"

static const char* const kTagBuffer = "Files/Buffer/IBuffer";

// 0 means a type out of range or one without a fixed width; Read refuses it after handling the
// text types. Read and Peek load into 8 bytes, so no entry may be larger than that.
int32_t BufferDataType_Size(int32_t type) {
    static const int32_t kSizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
    if (type < 0 || type > BUFFER_TEXT) return 0;
    return kSizes[type];
}

// Pairs with Code_StrDup, which makes the text that ReadString returns.
void BufferTextDeleter::operator()(char* text) const {
    Code_Free(text);
}

void BufferBlockDeleter::operator()(unsigned char* block) const {
    MemoryManager::Free(block);
}

// The first address at or after block that is a multiple of alignment.
static unsigned char* AlignedStart(unsigned char* block, int32_t alignment) {
    const auto address = reinterpret_cast<uintptr_t>(block);
    // The mask works only for powers of two, which AlignmentFor provides. Address 0x1003 with
    // alignment 16 moves on 13 bytes to 0x1010. The shift is at most alignment - 1, which the
    // extra bytes allocated in ReplaceBlock cover.
    const uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
    return block + (((address + mask) & ~mask) - address);
}

// A non-negative remainder.
static int64_t Modulo(int64_t value, int64_t divisor) {
    // The remainder takes the sign of the value: -3 % 8 is -3, which becomes 5 here. The divisor
    // must be positive.
    const int64_t r = value % divisor;
    return r < 0 ? r + divisor : r;
}

// The out value of a failed read: a real.
static void SetReal(RValue* out, double real) {
    // The old value is released first, so out must already hold a valid one.
    Value_Destroy(out);
    out->flags = 0;
    Value_InitReal(out, real);
}

int32_t IBuffer::AlignmentFor(int32_t requested) {
    // Only the low nine bits count, rounded up to a power of two from 1 to 512: 0 gives 1, 5 gives
    // 8, 300 gives 512, and 512 itself gives 1 because its low bits are zero.
    const auto low = static_cast<uint32_t>(requested) & 0x1FFu;
    return static_cast<int32_t>(std::bit_ceil(std::max(low, 1u)));
}

IBuffer::IBuffer() = default;

IBuffer::IBuffer(int32_t requestedSize, uint32_t bufferType, int32_t requestedAlignment) {
    type = bufferType;
    alignment = AlignmentFor(requestedAlignment);
    ReplaceBlock(std::max(requestedSize, 0));
}

IBuffer::~IBuffer() {
    if (ownsBlock) MemoryManager::Free(block);
    block = nullptr;
    data = nullptr;
    size = 0;
    used = 0;
}

// The memory is used from its first byte, without the aligned start ReplaceBlock picks, so
// alignment then holds for positions and not for addresses. With owns set the block ends in
// MemoryManager::Free and must come from that allocator. used starts at 0, so UsedRange reports
// nothing of the contents until it is raised.
void IBuffer::InitOverMemory(void* memory, int32_t memorySize, uint32_t bufferType,
                             int32_t requestedAlignment, bool owns) {
    if (ownsBlock) MemoryManager::Free(block);
    type = bufferType;
    alignment = AlignmentFor(requestedAlignment);
    block = static_cast<unsigned char*>(memory);
    data = block;
    size = memory != nullptr ? std::max(memorySize, 0) : 0;
    blockSize = size;
    ownsBlock = owns;
    position = 0;
    used = 0;
    wrapPhase = 0;
}

bool IBuffer::ReplaceBlock(int32_t newSize) {
    const size_t bytes = static_cast<size_t>(newSize) + static_cast<size_t>(alignment);
    auto* fresh = static_cast<unsigned char*>(MemoryManager::Alloc(bytes, kTagBuffer, __LINE__, true));
    if (fresh == nullptr) return false;
    unsigned char* freshData = AlignedStart(fresh, alignment);
    // Runs before the old block is freed and copies only what fits both sizes. A failed allocation
    // has returned by now with nothing changed. Memory the buffer does not own is left alone, and
    // the buffer owns its new copy from here on. position and used are not adjusted; Resize does
    // that after shrinking.
    if (data != nullptr) std::memcpy(freshData, data, static_cast<size_t>(std::min(size, newSize)));
    if (ownsBlock) MemoryManager::Free(block);
    block = fresh;
    blockSize = static_cast<int64_t>(bytes);
    data = freshData;
    size = newSize;
    ownsBlock = true;
    return true;
}

bool IBuffer::GrowExactly(int64_t newSize) {
    if (newSize <= size) return true;
    if (newSize > kGrowMaximum) return false;
    return ReplaceBlock(static_cast<int32_t>(newSize));
}

void IBuffer::UsedRange(int32_t offset, int32_t rangeSize, int64_t* start, int64_t* length) const {
    *start = 0;
    *length = 0;
    // An offset outside the used bytes is pulled in, not refused, and a negative rangeSize means
    // the rest: with 10 bytes used, offset 4 and size 100 give start 4 and length 6, while offset
    // 20 gives the last byte alone.
    if (used <= 0) return;
    *start = std::clamp<int64_t>(offset, 0, used - 1);
    const int64_t rest = used - *start;
    *length = rangeSize < 0 ? rest : std::min<int64_t>(rangeSize, rest);
}

void IBuffer::DigestRange(int32_t offset, int32_t rangeSize, int64_t* start, int64_t* length) const {
    *start = 0;
    *length = 0;
    if (size <= 0) return;
    const int64_t wanted = rangeSize < 0 ? size : rangeSize;
    // For a wrapping buffer the length is not cut at the end of the block, so the caller has to
    // wrap while it walks the range: size 16 with offset -4 and a negative range gives start 12
    // and length 16. Other kinds are clamped to size, not to used.
    if (IsWrap()) {
        *start = Modulo(offset, size);
        *length = wanted;
        return;
    }
    *start = std::clamp<int64_t>(offset, 0, size - 1);
    *length = std::min<int64_t>(wanted, size - *start);
}

void IBuffer::AlignPosition() {
    // Alignment follows the whole stream, not the block. With size 10 and alignment 4, one lap
    // leaves wrapPhase 2; position 1 then counts as 3, rounds up to 4 and becomes position 2,
    // which is stream byte 12. The result can lie at or past size, so callers test for that
    // afterwards.
    const int64_t stream = static_cast<int64_t>(position) + wrapPhase;
    const int64_t aligned = (stream + alignment - 1) / alignment * alignment - wrapPhase;
    position = static_cast<int32_t>(std::min<int64_t>(aligned, INT32_MAX));
}

void IBuffer::WrapPosition() {
    if (size <= 0 || position < size) return;
    // The position may be several laps ahead. Only the phase within one alignment step is kept:
    // with size 10 and alignment 4, position 23 becomes 3 after two laps, and the phase gains 2 *
    // 2, which is 0 again.
    const int64_t sizesLost = position / size;
    position = static_cast<int32_t>(position % size);
    wrapPhase = static_cast<int32_t>(Modulo(wrapPhase + sizesLost * (size % alignment), alignment));
}

bool IBuffer::GrowToHold(int64_t needed) {
    if (needed <= size) return true;
    if (needed > kGrowMaximum) return false;
    // Doubling keeps a run of small writes from copying the block each time: from 10 bytes, a need
    // of 35 goes through 20 to 40. The 64-bit count cannot overflow before the cap is applied.
    int64_t grown = size > 0 ? size : 4;
    while (grown < needed) grown *= 2;
    return ReplaceBlock(static_cast<int32_t>(std::min<int64_t>(grown, kGrowMaximum)));
}

void IBuffer::RaiseUsed(int64_t end) {
    used = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(used, end), size));
}

void IBuffer::StoreAtPosition(const unsigned char* bytes, int64_t n) {
    // No room check is made here: outside a wrapping buffer the caller must have made sure that n
    // bytes fit behind the position.
    if (!IsWrap()) {
        std::memcpy(data + position, bytes, static_cast<size_t>(n));
        position += static_cast<int32_t>(n);
        return;
    }
    for (int64_t i = 0; i < n; ++i) {
        data[position++] = bytes[i];
        if (position >= size) {
            WrapPosition();
            used = size;  // bytes stored before the wrap reach the end of the block
        }
    }
}

void IBuffer::LoadAtPosition(unsigned char* bytes, int64_t n) {
    if (!IsWrap()) {
        std::memcpy(bytes, data + position, static_cast<size_t>(n));
        position += static_cast<int32_t>(n);
        return;
    }
    // Goes byte by byte because an item may lie across the end of the block.
    for (int64_t i = 0; i < n; ++i) {
        bytes[i] = data[position++];
        if (position >= size) WrapPosition();
    }
}

int IBuffer::Write(int32_t itemType, const RValue* value) {
    AlignPosition();
    // A growing buffer passes through with its position at or beyond the end, and the block is
    // enlarged below. After a wrap no second alignment is needed, since wrapPhase keeps the stream
    // position aligned.
    if (position >= size) {
        if (IsWrap() && size > 0) {
            WrapPosition();
        } else if (!IsGrow()) {
            return BUFFER_NO_ROOM;
        }
    }
    BufferItem item;
    // Formed before any growth, so a value that cannot be stored leaves the block as it was,
    // though the position may already have moved to its alignment.
    if (!BufferItem_Form(itemType, value, &item)) return BUFFER_BAD_TYPE;
    const int64_t end = static_cast<int64_t>(position) + item.length;
    if (end > size && !IsWrap()) {
        if (!IsGrow() || !GrowToHold(end)) return BUFFER_NO_ROOM;
    }
    StoreAtPosition(item.bytes, item.length);
    RaiseUsed(position);
    return BUFFER_OK;
}

int IBuffer::WriteRaw(int32_t itemType, const void* bytes, int32_t count) {
    if (itemType != BUFFER_U8) return BUFFER_NOT_BYTES;
    if (count <= 0) return BUFFER_OK;
    if (bytes == nullptr) return BUFFER_BAD_TYPE;
    const int64_t end = static_cast<int64_t>(position) + count;
    // The position is not aligned here and the bytes do not wrap: a buffer that cannot grow
    // refuses the whole write when it passes the end.
    if (end > size) {
        if (!IsGrow() || end > kGrowMaximum) return BUFFER_NO_ROOM;
        const int64_t grown =
            std::min<int64_t>(std::max<int64_t>(2 * static_cast<int64_t>(size), end), kGrowMaximum);
        // Grows to twice the size or to the end needed, whichever is larger: size 100 with end 140
        // gives 200, with end 390 gives 390. An owned block is freed by this, so bytes must not
        // point into the buffer itself.
        if (!ReplaceBlock(static_cast<int32_t>(grown))) return BUFFER_NO_ROOM;
    }
    std::memcpy(data + position, bytes, static_cast<size_t>(count));
    position = static_cast<int32_t>(end);
    RaiseUsed(position);
    return BUFFER_OK;
}

int IBuffer::Read(int32_t itemType, RValue* out) {
    SetReal(out, 0.0);
    AlignPosition();
    if (position >= size) {
        if (!IsWrap() || size <= 0) {
            SetReal(out, BUFFER_OUTSIDE_VALUE);
            return BUFFER_BAD_TYPE;
        }
        WrapPosition();
    }
    if (itemType == BUFFER_STRING || itemType == BUFFER_TEXT) {
        const unsigned char* start = data + position;
        const auto* zero =
            static_cast<const unsigned char*>(std::memchr(start, 0, static_cast<size_t>(size - position)));
        // Text ends at its zero or, without one, at the end of the block, even in a wrapping
        // buffer. The position then moves past the zero: ab read at 4 leaves it at 7.
        const int64_t length = zero != nullptr ? zero - start : size - position;
        BufferItem_SetText(out, start, length);
        position = static_cast<int32_t>(std::min<int64_t>(position + length + 1, INT32_MAX));
        return BUFFER_OK;
    }
    const int32_t width = BufferDataType_Size(itemType);
    if (width == 0) return BUFFER_BAD_TYPE;
    // An item only partly inside is refused whole and the position stays at its aligned place; a
    // wrapping buffer takes the remaining bytes from the start.
    if (!IsWrap() && static_cast<int64_t>(position) + width > size) {
        SetReal(out, BUFFER_OUTSIDE_VALUE);
        return BUFFER_BAD_TYPE;
    }
    unsigned char bytes[8];
    LoadAtPosition(bytes, width);
    BufferItem_ToValue(itemType, bytes, out);
    return BUFFER_OK;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
    switch (base) {
        case 0:
            // Not limited to size: a position past the end is accepted, and the next read or write
            // deals with it.
            position = std::max(offset, 0);
            wrapPhase = 0;
            break;
        case 1: {
            if (size <= 0 && !IsGrow()) break;
            const int64_t target = static_cast<int64_t>(position) + offset;
            if (IsWrap()) {
                // Every whole size crossed moves the phase, so alignment follows the stream.
                const int64_t sizesCrossed = target >= 0 ? target / size : -((-target + size - 1) / size);
                // Laps are rounded down, also below zero: with size 10, going back 5 from position
                // 3 gives target -2, one lap back, and position 8.
                position = static_cast<int32_t>(target - sizesCrossed * size);
                wrapPhase =
                    static_cast<int32_t>(Modulo(wrapPhase + sizesCrossed * (size % alignment), alignment));
            } else {
                position = static_cast<int32_t>(std::clamp<int64_t>(target, 0, INT32_MAX));
            }
            break;
        }
        case 2:
            // The offset counts back from the end: 4 in a buffer of 16 gives 12. A negative offset
            // gives the end, one larger than size the start.
            position = size - std::min(size, std::max(offset, 0));
            wrapPhase = 0;
            break;
        default:
            break;
    }
    return position;
}

void IBuffer::Peek(int32_t offset, int32_t itemType, RValue* out) {
    // A refused peek leaves out as it was, unlike Read, which sets it to a real first.
    if (offset < 0 || !BufferItem_IsType(itemType)) return;
    if (IsWrap()) {
        if (size <= 0) return;
        offset %= size;
    }
    if (itemType == BUFFER_STRING || itemType == BUFFER_TEXT) {
        // An offset equal to size is allowed and gives empty text; memchr is then not called.
        if (offset > size) return;
        const unsigned char* start = data + offset;
        const size_t rest = static_cast<size_t>(size - offset);
        const auto* zero =
            rest > 0 ? static_cast<const unsigned char*>(std::memchr(start, 0, rest)) : nullptr;
        BufferItem_SetText(out, start, zero != nullptr ? zero - start : static_cast<int64_t>(rest));
        return;
    }
    const int32_t width = BufferDataType_Size(itemType);
    unsigned char bytes[8];
    if (IsWrap()) {
        // Each byte wraps by itself: four bytes at offset 6 of 8 come from 6, 7, 0 and 1.
        for (int32_t i = 0; i < width; ++i) bytes[i] = data[(static_cast<int64_t>(offset) + i) % size];
    } else {
        if (static_cast<int64_t>(offset) + width > size) return;
        std::memcpy(bytes, data + offset, static_cast<size_t>(width));
    }
    BufferItem_ToValue(itemType, bytes, out);
}

void IBuffer::Poke(int32_t offset, int32_t itemType, const RValue* value) {
    if (offset < 0 || !BufferItem_IsType(itemType)) return;
    if (IsWrap() && size <= 0) return;
    BufferItem item;
    if (!BufferItem_Form(itemType, value, &item)) return;
    if (IsWrap()) {
        offset %= size;
        // RaiseUsed caps the end at size, so an item that runs over the end marks the whole block
        // as used.
        RaiseUsed(static_cast<int64_t>(offset) + item.length);
        for (int64_t i = 0; i < item.length; ++i) data[(offset + i) % size] = item.bytes[i];
        return;
    }
    // The item is stored whole or not at all; a growing buffer is not enlarged by a poke.
    if (static_cast<int64_t>(offset) + item.length > size || offset >= size) return;
    std::memcpy(data + offset, item.bytes, static_cast<size_t>(item.length));
    RaiseUsed(static_cast<int64_t>(offset) + item.length);
}

int32_t IBuffer::Resize(int32_t newSize) {
    // A refused or failed resize changes nothing and returns the present used count, so the result
    // alone does not tell success from failure.
    if (newSize < 0 || !ReplaceBlock(newSize)) return used;
    if (position >= newSize) {
        position = 0;
        wrapPhase = 0;
    }
    // Bytes up to the position count as used even if the position got there by a seek: used 10 and
    // position 12 become 12 in a block of 20.
    used = std::min(std::max(used, position), newSize);
    return used;
}

int32_t IBuffer::ReadBytes(void* memory, int32_t elementSize, int32_t count) {
    if (elementSize <= 0 || count <= 0 || memory == nullptr) return 0;
    const int64_t wanted = std::min<int64_t>(static_cast<int64_t>(elementSize) * count, INT32_MAX);
    auto* out = static_cast<unsigned char*>(memory);
    if (IsWrap()) {
        if (size <= 0) return 0;
        // A seek may have left the position at or past the end, and LoadAtPosition wraps only
        // after it has touched a byte.
        WrapPosition();
        LoadAtPosition(out, wanted);
        return static_cast<int32_t>(wanted);
    }
    // Gives what is left, in bytes and not in elements, so the last element may be incomplete. A
    // position past the end makes the difference negative, and the clamp turns it into 0.
    const int64_t n = std::clamp<int64_t>(static_cast<int64_t>(size) - position, 0, wanted);
    LoadAtPosition(out, n);
    return static_cast<int32_t>(n);
}

int32_t IBuffer::WriteBytes(const void* memory, int32_t elementSize, int32_t count) {
    if (elementSize <= 0 || count <= 0 || memory == nullptr) {
        // Writing nothing still marks the bytes up to the position as used, within size.
        RaiseUsed(position);
        return 0;
    }
    const int64_t wanted = std::min<int64_t>(static_cast<int64_t>(elementSize) * count, INT32_MAX);
    const auto* in = static_cast<const unsigned char*>(memory);
    int64_t n = wanted;
    if (IsWrap()) {
        if (size <= 0) return 0;
        WrapPosition();
    } else {
        const int64_t end = static_cast<int64_t>(position) + wanted;
        // Grows to exactly the end needed. If that fails or the end is over the limit, the clamp
        // below cuts the write to the room there is, and the returned count shows it. An owned
        // block is freed here, so memory must not point into it.
        if (IsGrow() && end > size && end <= kGrowMaximum) ReplaceBlock(static_cast<int32_t>(end));
        n = std::clamp<int64_t>(static_cast<int64_t>(size) - position, 0, wanted);
    }
    StoreAtPosition(in, n);
    RaiseUsed(position);
    return static_cast<int32_t>(n);
}

int IBuffer::WriteString(const char* text) {
    RValue value;
    value.flags = 0;
    Value_InitString(&value, text != nullptr ? text : "");
    const int result = Write(BUFFER_STRING, &value);
    Value_Destroy(&value);
    return result;
}

BufferText IBuffer::ReadString() {
    RValue value;
    value.flags = 0;
    Value_InitReal(&value, 0.0);
    Read(BUFFER_STRING, &value);
    BufferText text;
    // A failed read leaves a real in the value, so the result is then null and not empty text. The
    // text is copied because the value is destroyed below.
    if (Value_Kind(&value) == VALUE_STRING && value.str != nullptr && value.str->text != nullptr)
        text.reset(Code_StrDup(value.str->text));
    Value_Destroy(&value);
    return text;
}

// ---- Buffer_Fast -------------------------------------------------------------------------

int Buffer_Fast::Write(int32_t itemType, const RValue* value) {
    if (itemType != BUFFER_U8) return BUFFER_NOT_BYTES;
    if (position < 0 || position >= size) return BUFFER_NO_ROOM;
    // Only the low eight bits are stored: 300 becomes 44 and -1 becomes 255.
    data[position++] = static_cast<unsigned char>(Value_GetInt32(value));
    RaiseUsed(position);
    return BUFFER_OK;
}

int Buffer_Fast::Read(int32_t itemType, RValue* out) {
    SetReal(out, 0.0);
    if (itemType != BUFFER_U8) return BUFFER_NOT_BYTES;
    if (position < 0 || position >= size) return BUFFER_NO_ROOM;
    SetReal(out, data[position++]);
    return BUFFER_OK;
}

void Buffer_Fast::Peek(int32_t offset, int32_t itemType, RValue* out) {
    // Here a refused peek gives 0, where IBuffer::Peek leaves out untouched.
    SetReal(out, 0.0);
    if (itemType == BUFFER_U8 && offset >= 0 && offset < size) SetReal(out, data[offset]);
}

void Buffer_Fast::Poke(int32_t offset, int32_t itemType, const RValue* value) {
    if (itemType != BUFFER_U8 || offset < 0 || offset >= size) return;
    data[offset] = static_cast<unsigned char>(Value_GetInt32(value));
    RaiseUsed(static_cast<int64_t>(offset) + 1);
}

std::unique_ptr<IBuffer> Buffer_MakeEmpty() {
    return std::make_unique<Buffer_Standard>();
}

std::unique_ptr<IBuffer> Buffer_Make(int32_t size, uint32_t bufferType, int32_t requestedAlignment) {
    // An unknown type gives null, so callers must test the result.
    switch (bufferType) {
        case BUFFER_FIXED:
        case BUFFER_GROW:
        case BUFFER_WRAP:
        case BUFFER_VBUFFER:
            return std::make_unique<Buffer_Standard>(size, bufferType, requestedAlignment);
        case BUFFER_FAST:
            return std::make_unique<Buffer_Fast>(size, requestedAlignment);
        default:
            return nullptr;
    }
}
