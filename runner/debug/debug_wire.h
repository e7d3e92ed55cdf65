// The debugger link's byte formats: little-endian, unaligned values; a text is a u32
// count that includes its terminating zero, then the bytes and the zero ("<null>" stands
// for a missing text).
//
// DebugWriter appends a reply to a grow buffer (the profiler writes into the same buffer).
// DebugReader takes a request apart; every count and length the peer sends is checked
// against the bytes that came, and the first read past the end marks the reader failed
// (later reads give zeros), so a short or lying request can never be read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "buffer/buffer.h"

// The largest reply the runner builds; a request that would need more is dropped.
constexpr int32_t DEBUG_REPLY_LIMIT = 256 << 20;

class DebugWriter {
public:
    explicit DebugWriter(IBuffer* buffer) : buffer_(buffer) {}
    void U8(uint8_t value) { Raw(&value, 1); }
    void U16(uint16_t value);
    void U32(uint32_t value);
    void S32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void U64(uint64_t value);
    void F32(float value);
    void F64(double value);
    // A text with its count and zero; null writes "<null>".
    void Text(const char* text);
    void Raw(const void* bytes, size_t length);
    // Writes a u32 0 and returns where it lies, for Patch once the real value is known.
    int32_t Placeholder();
    // Overwrites the u32 at an offset written before (the position does not move).
    void Patch(int32_t offset, uint32_t value);
    int32_t Position() const { return buffer_->position; }
    IBuffer* Buffer() const { return buffer_; }
    // False once a write did not fit (the reply limit was reached).
    bool Ok() const { return ok_; }

private:
    IBuffer* buffer_;
    bool ok_ = true;
};

class DebugReader {
public:
    DebugReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t U32();
    int32_t S32() { return static_cast<int32_t>(U32()); }
    uint64_t U64();
    double F64();
    // A text as its u32 count (zero included) and bytes; "" when the count is 0. A count
    // past the end fails the reader. The text ends at its first zero byte.
    std::string Text();
    // count bytes, or null (and the reader failed) when fewer are left.
    const uint8_t* Bytes(size_t count);
    void Skip(size_t count) { Bytes(count); }
    // True when count items of itemSize bytes each could still follow (a peer's count
    // checked before a loop over it).
    bool CanHold(uint64_t count, size_t itemSize) const;
    size_t Left() const { return size_ - pos_; }
    size_t Position() const { return pos_; }
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// The names the link's interface uses for the text helpers.
std::string Debug_ReadString(DebugReader& reader);
void Debug_WriteString(DebugWriter& writer, const char* text);
