/*
 * Packs numbers and text into a growing reply and unpacks them from a request, low byte first
 * whatever the host's byte order. Typed writes go through Raw and typed reads through Bytes, where
 * the bounds are checked. A failure is sticky on either side: later writes are dropped and later
 * reads give zero or empty text.
 */
#include "debug/debug_wire.h"

#include <algorithm>
#include <cstring>

namespace {

void Store(uint8_t* out, uint64_t value, size_t bytes) {
    // In four bytes, 0x01020304 becomes 04 03 02 01.
    for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t Load(const uint8_t* in, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= uint64_t{in[i]} << (8 * i);
    return value;
}

}  // namespace

void DebugWriter::Raw(const void* bytes, size_t length) {
    if (!ok_ || length == 0) return;
    if (static_cast<int64_t>(buffer_->position) + static_cast<int64_t>(length) > DEBUG_REPLY_LIMIT) {
        ok_ = false;
        return;
    }
    // The reply block grows by doubling: grown to the exact end of each write, a reply of
    // a megabyte would copy itself thousands of times while the game waits.
    const int64_t end = static_cast<int64_t>(buffer_->position) + static_cast<int64_t>(length);
    if (end > buffer_->size) {
        // With size 1000, position 990 and 20 bytes to add, end is 1010 and the block grows to
        // 2000, or to the limit if that is lower.
        const int64_t doubled =
            std::min<int64_t>(std::max<int64_t>(end, int64_t{buffer_->size} * 2), DEBUG_REPLY_LIMIT);
        const int32_t keep = buffer_->used;
        buffer_->Resize(static_cast<int32_t>(doubled));
        buffer_->used = keep;
    }
    const auto count = static_cast<int32_t>(length);
    if (buffer_->WriteBytes(bytes, 1, count) != count) ok_ = false;
}

void DebugWriter::U16(uint16_t value) {
    uint8_t b[2];
    Store(b, value, 2);
    Raw(b, 2);
}

void DebugWriter::U32(uint32_t value) {
    uint8_t b[4];
    Store(b, value, 4);
    Raw(b, 4);
}

void DebugWriter::U64(uint64_t value) {
    uint8_t b[8];
    Store(b, value, 8);
    Raw(b, 8);
}

void DebugWriter::F32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    U32(bits);
}

void DebugWriter::F64(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    U64(bits);
}

void DebugWriter::Text(const char* text) {
    if (text == nullptr) text = "<null>";
    // The length counts the closing zero: "abc" is sent as 4 and then four bytes.
    const size_t length = std::strlen(text) + 1;
    U32(static_cast<uint32_t>(length));
    Raw(text, length);
}

int32_t DebugWriter::Placeholder() {
    const int32_t at = buffer_->position;
    U32(0);
    return at;
}

void DebugWriter::Patch(int32_t offset, uint32_t value) {
    if (!ok_ || offset < 0 || offset + 4 > buffer_->size) return;
    // Stored straight into the block, so the write position stays at the end of the data.
    Store(buffer_->data + offset, value, 4);
}

const uint8_t* DebugReader::Bytes(size_t count) {
    // Comparing with the bytes left, not adding count to pos_, keeps a huge count from overflowing
    // the sum.
    if (failed_ || count > size_ - pos_) {
        failed_ = true;
        return nullptr;
    }
    const uint8_t* at = data_ + pos_;
    pos_ += count;
    return at;
}

uint32_t DebugReader::U32() {
    const uint8_t* p = Bytes(4);
    return p != nullptr ? static_cast<uint32_t>(Load(p, 4)) : 0;
}

uint64_t DebugReader::U64() {
    const uint8_t* p = Bytes(8);
    return p != nullptr ? Load(p, 8) : 0;
}

double DebugReader::F64() {
    const uint64_t bits = U64();
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

std::string DebugReader::Text() {
    const uint32_t count = U32();
    const uint8_t* p = Bytes(count);
    if (p == nullptr) return {};
    // The text ends at the first zero within the count, or at the count itself if there is none,
    // so the sender need not terminate it.
    const void* zero = std::memchr(p, 0, count);
    const size_t length =
        zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) : count;
    return std::string(reinterpret_cast<const char*>(p), length);
}

bool DebugReader::CanHold(uint64_t count, size_t itemSize) const {
    // Dividing avoids an overflow in count times itemSize: with 10 bytes left and 4-byte items, 2
    // fit and 3 are refused.
    return !failed_ && (itemSize == 0 || count <= (size_ - pos_) / itemSize);
}

std::string Debug_ReadString(DebugReader& reader) {
    return reader.Text();
}

void Debug_WriteString(DebugWriter& writer, const char* text) {
    writer.Text(text);
}
