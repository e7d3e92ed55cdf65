// CStream: a growable little-endian byte stream with one position for reads and writes,
// typed values, length-prefixed strings and uppercase hexadecimal text. Data structures
// and sprite data are saved and loaded through it.
//
// Reads never leave the buffer: a read takes what remains between the position and the
// capacity (there is no separate data length), a typed read with fewer bytes left takes
// those as its low bytes with the missing high bytes zero, and a read at or past the end
// gives 0. The position always stays within 0 to the capacity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The largest buffer a stream grows to (bigger writes fail cleanly).
constexpr int64_t kStreamMaxCapacity = int64_t{1} << 31;

class CStream {
public:
    // A stream with a buffer of initialCapacity bytes (0 or less: no buffer yet).
    explicit CStream(int64_t initialCapacity = 0);
    // A stream over size bytes (at most kStreamMaxCapacity) of someone else's memory, read
    // in place and never freed; the first write moves the content into a buffer of its own.
    static CStream View(const void* bytes, int64_t size);
    // Frees the buffer unless it belongs to someone else.
    ~CStream();
    CStream(CStream&& other) noexcept;
    CStream& operator=(CStream&& other) noexcept;
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Copies up to count bytes to destination; returns the bytes copied (0 when none remain).
    int64_t ReadBuffer(void* destination, int64_t count);
    // Signed 32-bit, signed 64-bit and double values (0 at or past the end).
    int32_t ReadInteger();
    int64_t ReadLong();
    double ReadReal();
    // A 4-byte length n, then n bytes. Nothing for a length of 0; a length larger than what
    // remains gives the bytes that remain.
    std::optional<std::string> ReadString();

    // Moves the position to offset from origin 0 (start), 1 (current) or 2 (the capacity),
    // kept within 0 to the capacity; another origin changes nothing. Returns the position.
    int64_t Seek(int64_t offset, int origin);

    // Writes count bytes, growing the buffer when they do not fit; returns the bytes
    // written (0 for a null source, a count of 0 or less, or a growth that failed).
    int64_t WriteBuffer(const void* source, int64_t count);
    // Writes the value's 4, 8 or 8 bytes (nothing when the buffer cannot grow).
    void WriteInteger(int32_t value);
    void WriteLong(int64_t value);
    void WriteReal(double value);
    // Writes the text's length and its bytes without the NUL (null text: length 0). The
    // length and the text are written together or not at all.
    void WriteString(const char* text);

    // Two uppercase hexadecimal digits for each byte before the position; empty when the
    // position is 0.
    std::string ConvertToString() const;
    // Replaces the content by the bytes of the leading run of hex digit pairs (either case)
    // of text; a lone last digit and everything after the first non-pair are ignored.
    // The capacity becomes the number of bytes and the position 0.
    void ConvertFromString(const char* text);

    // Drops the bytes from the position on: the capacity becomes the position (so readers
    // of a finished stream see only what was written).
    void ShrinkToPosition();

    int64_t GetPosition() const { return position_; }
    int64_t GetCapacity() const { return capacity_; }
    const uint8_t* GetBuffer() const { return buffer_; }
    // True while the buffer belongs to someone else (a view).
    bool IsView() const { return notOwned_; }

private:
    // Makes room for count bytes at the position (growing to max(2 x capacity, position +
    // count)); a view first gets a buffer of its own. False when that is impossible.
    bool MakeRoom(int64_t count);
    // Copies a view's content into a buffer of the stream's own of newCapacity bytes.
    bool TakeOwnership(int64_t newCapacity);
    // Bytes left between the position and the capacity.
    int64_t Remaining() const { return capacity_ - position_; }
    // Reads up to count (at most 8) bytes as a little-endian unsigned number.
    uint64_t ReadLittleEndian(int count);
    void Release();

    bool notOwned_ = false;
    int64_t capacity_ = 0;
    int64_t position_ = 0;
    uint8_t* buffer_ = nullptr;
};
