// Typed reads of a saved state straight from a buffer's bytes. A load reads some 600,000
// items; going through IBuffer::Read for each (a value made and unmade per item, a virtual
// call, a copy through a scratch array) was most of its cost. This reader takes the items
// from the block in place, with the same rules as IBuffer::Read on a buffer that does not
// wrap: the position is first aligned to the buffer's alignment, an item must lie wholly
// inside the size, and a text runs to its zero byte. The position lives in the buffer, so
// record readers that take the IBuffer itself can be called between these reads.
//
// Wrap buffers (which continue from the start) and fast buffers (bytes only) keep their own
// Read, so for them every read goes through it.
//
// After the first failed read every further read fails and yields 0 (or no text).
// Main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "buffer/buffer.h"

struct RValue;
struct RefDynamicArrayOfRValue;

class SavedBytes {
public:
    explicit SavedBytes(IBuffer* buffer)
        : buffer_(buffer), direct_(buffer->type != BUFFER_WRAP && buffer->type != BUFFER_FAST) {}

    int32_t S16() { return static_cast<int16_t>(Little(2, BUFFER_S16)); }
    int32_t S32() { return static_cast<int32_t>(Little(4, BUFFER_S32)); }
    uint32_t U32() { return static_cast<uint32_t>(Little(4, BUFFER_U32)); }
    uint64_t U64() { return Little(8, BUFFER_U64); }
    bool Bool() { return S32() != 0; }
    float F32() { return FloatOf(static_cast<uint32_t>(Little(4, BUFFER_F32))); }
    // A 32-bit float as a typed read gives it: widened to a double and back, which quiets a
    // signalling NaN (the payload is kept).
    static float FloatOf(uint32_t bits) {
        if ((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0) bits |= 0x00400000u;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    double F64() {
        const uint64_t bits = Little(8, BUFFER_F64);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // A string item: its text without the terminator. Fails (empty text) when nothing is
    // left or the text has no terminator inside the buffer. The view lives until the next
    // read.
    std::string_view Text() {
        std::string_view text;
        if (!RawText(&text)) return {};
        if (buffer_->position > buffer_->size) ok_ = false;
        return ok_ ? text : std::string_view{};
    }
    // A string item as a buffer read takes it: a text without a terminator runs to the end
    // of the buffer and leaves the position past it. Fails only when nothing is left.
    bool RawText(std::string_view* text);

    // One saved value (its kind word, its payload, an array's elements after it) into out,
    // read exactly as the runtime's value reader reads it from the buffer: a new array gets
    // its saved length and the collector's barriers, an object comes back undefined. On a
    // failure out is undefined and everything read for it released.
    bool Value(RValue* out);

    // The next n bytes in place, the position moved past them, when the items in them can
    // be taken one after another without alignment (see SavedBlock) and all n lie inside
    // the buffer; null, with nothing read, otherwise.
    const unsigned char* Block(int32_t n) {
        if (!ok_ || !direct_ || buffer_->alignment > 1) return nullptr;
        const int64_t at = buffer_->position;
        if (at + n > buffer_->size) return nullptr;
        buffer_->position = static_cast<int32_t>(at + n);
        return buffer_->data + at;
    }

    // Skips n items of a fixed-width type (as n reads would).
    void Skip(int32_t type, int32_t n);
    // True when count records of at least minBytes each can still follow; a false answer
    // marks the read failed (a damaged count never drives a long loop or a large block).
    bool Fits(int32_t count, int64_t minBytes) {
        const int64_t left = static_cast<int64_t>(buffer_->size) - buffer_->position;
        if (count < 0 || static_cast<int64_t>(count) * minBytes > left) ok_ = false;
        return ok_;
    }
    void Fail() { ok_ = false; }
    bool ok() const { return ok_; }
    IBuffer* buffer() const { return buffer_; }

private:
    // The little-endian bits of the next item of width bytes (type for the buffer's own
    // Read), or 0 with the read failed.
    uint64_t Little(int32_t width, int32_t type) {
        if (!ok_) return 0;
        if (!direct_) return ThroughBuffer(type);
        const unsigned char* at = Take(width);
        if (at == nullptr) return 0;
        uint64_t bits = 0;
        for (int32_t i = width; i-- > 0;) bits = (bits << 8) | at[i];
        return bits;
    }
    // The next width bytes at the aligned position, advancing past them; null (failed) when
    // they are not all inside the buffer.
    const unsigned char* Take(int32_t width) {
        if (buffer_->alignment > 1) Align();
        const int64_t at = buffer_->position;
        if (at + width > buffer_->size) {
            ok_ = false;
            return nullptr;
        }
        buffer_->position = static_cast<int32_t>(at + width);
        return buffer_->data + at;
    }
    // Moves the position up to the next multiple of the alignment of the stream offset.
    void Align();
    // A fixed-width item through IBuffer::Read, as bits of the width.
    uint64_t ThroughBuffer(int32_t type);
    // RawText's text with its terminator (copied when the buffer has none after it).
    bool RawCText(const char** text);
    // One value's head into slot (which holds nothing to release); a new array is given its
    // length, zero-filled, and returned in made for its elements.
    bool ValueHead(RValue* slot, RefDynamicArrayOfRValue** made);

    IBuffer* buffer_;
    bool direct_;
    bool ok_ = true;
    std::string scratch_;  // a text read through the buffer's own Read
};

// Four-byte items taken one after another from a block SavedBytes::Block handed out (the
// caller asked for as many bytes as it takes), read as SavedBytes reads them.
class SavedBlock {
public:
    explicit SavedBlock(const unsigned char* at) : at_(at) {}
    int32_t S32() { return static_cast<int32_t>(Next()); }
    uint32_t U32() { return Next(); }
    float F32() { return SavedBytes::FloatOf(Next()); }

private:
    uint32_t Next() {
        const uint32_t bits =
            uint32_t{at_[0]} | uint32_t{at_[1]} << 8 | uint32_t{at_[2]} << 16 | uint32_t{at_[3]} << 24;
        at_ += 4;
        return bits;
    }
    const unsigned char* at_;
};
