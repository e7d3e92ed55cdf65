/*
 * Keeps one buffer with one position that typed reads, writes and seeks all share. Reads funnel
 * into ReadBuffer, which clips to the bytes left; writes funnel into WriteBuffer, which asks
 * MakeRoom for space first, so growth and the copying of a view happen in one place. Throughout,
 * the position stays within 0 to the capacity, and the capacity is nonzero only while a buffer
 * exists. Typed values are assembled byte by byte, so the stored form does not depend on the
 * machine's byte order.
 */
#include "support/stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/memory_manager.h"

static int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

CStream::CStream(int64_t initialCapacity) {
    if (initialCapacity <= 0 || initialCapacity > kStreamMaxCapacity) return;
    buffer_ = static_cast<uint8_t*>(
        MemoryManager::Alloc(static_cast<size_t>(initialCapacity), __FILE__, __LINE__, true));
    // After a failed allocation the capacity stays 0, so reads give nothing and a later write
    // tries to allocate again.
    if (buffer_ != nullptr) capacity_ = initialCapacity;
}

// The memory must outlive the view, or at least last until its first successful write, because
// reads go straight to it.
CStream CStream::View(const void* bytes, int64_t size) {
    CStream view;
    if (bytes == nullptr || size <= 0) return view;
    view.notOwned_ = true;
    // Never written through: every write first copies the content (MakeRoom).
    view.buffer_ = static_cast<uint8_t*>(const_cast<void*>(bytes));
    view.capacity_ = std::min(size, kStreamMaxCapacity);
    return view;
}

CStream::~CStream() {
    Release();
}

// Taking each field and resetting it leaves other an empty stream, so the two destructors never
// free the same block.
CStream::CStream(CStream&& other) noexcept
    : notOwned_(std::exchange(other.notOwned_, false)),
      capacity_(std::exchange(other.capacity_, 0)),
      position_(std::exchange(other.position_, 0)),
      buffer_(std::exchange(other.buffer_, nullptr)) {}

CStream& CStream::operator=(CStream&& other) noexcept {
    // Moving a stream onto itself must do nothing: Release would drop the buffer before it could
    // be taken over.
    if (this != &other) {
        Release();
        notOwned_ = std::exchange(other.notOwned_, false);
        capacity_ = std::exchange(other.capacity_, 0);
        position_ = std::exchange(other.position_, 0);
        buffer_ = std::exchange(other.buffer_, nullptr);
    }
    return *this;
}

void CStream::Release() {
    if (!notOwned_) MemoryManager::Free(buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
    position_ = 0;
    notOwned_ = false;
}

int64_t CStream::ReadBuffer(void* destination, int64_t count) {
    if (destination == nullptr || count <= 0 || Remaining() <= 0) return 0;
    const int64_t taken = std::min(count, Remaining());
    std::memcpy(destination, buffer_ + position_, static_cast<size_t>(taken));
    position_ += taken;
    return taken;
}

uint64_t CStream::ReadLittleEndian(int count) {
    // Zeroed up front because ReadBuffer may fill only part of it. With just 34 12 left and a
    // count of 4, the array holds 34 12 00 00 and the result is 0x1234.
    uint8_t bytes[8] = {};
    ReadBuffer(bytes, count);
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

int32_t CStream::ReadInteger() {
    // Narrowing to 32 unsigned bits before the signed cast keeps the bit pattern: FF FF FF FF
    // reads as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(ReadLittleEndian(4)));
}

int64_t CStream::ReadLong() {
    return static_cast<int64_t>(ReadLittleEndian(8));
}

double CStream::ReadReal() {
    return std::bit_cast<double>(ReadLittleEndian(8));
}

std::optional<std::string> CStream::ReadString() {
    const uint32_t length = static_cast<uint32_t>(ReadLittleEndian(4));
    // A length cut short to zero bytes also ends here. A nonzero length with no bytes behind it
    // gives an empty string instead, so callers can tell the two apart.
    if (length == 0) return std::nullopt;
    // The length comes from outside: never more than the bytes that are really there.
    std::string text(static_cast<size_t>(std::min<int64_t>(length, std::max<int64_t>(Remaining(), 0))), '\0');
    ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
    return text;
}

int64_t CStream::Seek(int64_t offset, int origin) {
    int64_t base;
    switch (origin) {
        case 0:
            base = 0;
            break;
        case 1:
            base = position_;
            break;
        case 2:
            base = capacity_;
            break;
        default:
            return position_;
    }
    // base is within 0 to the capacity, so clamping the offset first cannot overflow.
    position_ = base + std::clamp(offset, -base, capacity_ - base);
    return position_;
}

bool CStream::MakeRoom(int64_t count) {
    // Compared by subtraction, so a huge count cannot overflow position_ + count.
    if (count <= 0 || count > kStreamMaxCapacity - position_) return false;
    const int64_t needed = position_ + count;
    // Even a write that fits makes a view copy its content first, since the borrowed memory must
    // not change.
    if (needed <= capacity_) return notOwned_ ? TakeOwnership(capacity_) : true;
    // Doubling keeps a run of small writes from reallocating each time. At capacity 16 and
    // position 14, writing 4 bytes needs 18 and gives 32; writing 40 needs 54 and gives 54.
    const int64_t newCapacity = std::min(std::max(2 * capacity_, needed), kStreamMaxCapacity);
    if (notOwned_) return TakeOwnership(newCapacity);
    void* grown = MemoryManager::Realloc(buffer_, static_cast<size_t>(newCapacity), __FILE__, __LINE__);
    // The old buffer and capacity remain in use, so a failed growth loses no content.
    if (grown == nullptr) return false;
    buffer_ = static_cast<uint8_t*>(grown);
    capacity_ = newCapacity;
    return true;
}

// Needs newCapacity to be at least the current capacity, as the copy takes all of the view's
// bytes. The position is kept, and on failure the stream is still a view.
bool CStream::TakeOwnership(int64_t newCapacity) {
    auto* own = static_cast<uint8_t*>(
        MemoryManager::Alloc(static_cast<size_t>(newCapacity), __FILE__, __LINE__, true));
    if (own == nullptr) return false;
    std::memcpy(own, buffer_, static_cast<size_t>(capacity_));
    buffer_ = own;
    capacity_ = newCapacity;
    notOwned_ = false;
    return true;
}

int64_t CStream::WriteBuffer(const void* source, int64_t count) {
    if (source == nullptr || count <= 0 || !MakeRoom(count)) return 0;
    std::memmove(buffer_ + position_, source, static_cast<size_t>(count));
    position_ += count;
    return count;
}

// The value's low count bytes, little-endian.
static void StoreLittleEndian(uint8_t* out, uint64_t value, int count) {
    // 0x01020304 with a count of 4 is stored as 04 03 02 01.
    for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void CStream::WriteInteger(int32_t value) {
    uint8_t bytes[4];
    StoreLittleEndian(bytes, static_cast<uint32_t>(value), 4);
    WriteBuffer(bytes, 4);
}

void CStream::WriteLong(int64_t value) {
    uint8_t bytes[8];
    StoreLittleEndian(bytes, static_cast<uint64_t>(value), 8);
    WriteBuffer(bytes, 8);
}

void CStream::WriteReal(double value) {
    uint8_t bytes[8];
    StoreLittleEndian(bytes, std::bit_cast<uint64_t>(value), 8);
    WriteBuffer(bytes, 8);
}

void CStream::WriteString(const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // Room for the prefix and the text is reserved in one step, so neither write below can fail
    // halfway. "abc" takes 7 bytes: 03 00 00 00, then the three letters.
    if (length > static_cast<size_t>(INT32_MAX) || !MakeRoom(4 + static_cast<int64_t>(length))) return;
    WriteInteger(static_cast<int32_t>(length));
    WriteBuffer(text, static_cast<int64_t>(length));
}

std::string CStream::ConvertToString() const {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    const int64_t count = std::min(position_, capacity_);
    if (count <= 0) return text;
    text.resize(static_cast<size_t>(count) * 2);
    for (int64_t i = 0; i < count; ++i) {
        // High digit first: the byte 0xAF becomes "AF".
        text[static_cast<size_t>(2 * i)] = kDigits[buffer_[i] >> 4];
        text[static_cast<size_t>(2 * i + 1)] = kDigits[buffer_[i] & 0xF];
    }
    return text;
}

void CStream::ConvertFromString(const char* text) {
    // Counts the leading digit pairs before anything is allocated. "0aFfx1" gives 2 pairs (0A FF)
    // and "ABC" gives 1, because the NUL is not a digit and ends the run.
    int64_t pairs = 0;
    if (text != nullptr)
        while (pairs < kStreamMaxCapacity && text[2 * pairs] != '\0' && HexDigitValue(text[2 * pairs]) >= 0 &&
               HexDigitValue(text[2 * pairs + 1]) >= 0)
            ++pairs;
    // Decoded into a new buffer before the old one goes: text may lie in it.
    uint8_t* bytes = nullptr;
    if (pairs > 0) {
        bytes = static_cast<uint8_t*>(
            MemoryManager::Alloc(static_cast<size_t>(pairs), __FILE__, __LINE__, false));
        // The stream still holds its old content and position here.
        if (bytes == nullptr) return;
        for (int64_t i = 0; i < pairs; ++i)
            bytes[i] = static_cast<uint8_t>(HexDigitValue(text[2 * i]) << 4 | HexDigitValue(text[2 * i + 1]));
    }
    // Runs even when no pair was found, so such text empties the stream. It also clears notOwned_,
    // making the new buffer the stream's own.
    Release();
    buffer_ = bytes;
    capacity_ = bytes != nullptr ? pairs : 0;
}

void CStream::ShrinkToPosition() {
    if (position_ >= capacity_) return;
    // Nothing is kept, so the buffer is released rather than reallocated to size 0; a view simply
    // lets go of its memory.
    if (position_ == 0) {
        Release();
        return;
    }
    // A view keeps its memory; an own buffer that cannot move keeps its size. Either way
    // only the first position bytes are the stream's from now on.
    if (!notOwned_) {
        if (void* shrunk =
                MemoryManager::Realloc(buffer_, static_cast<size_t>(position_), __FILE__, __LINE__))
            buffer_ = static_cast<uint8_t*>(shrunk);
    }
    capacity_ = position_;
}
