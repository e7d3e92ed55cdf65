// The binary buffer: a block of bytes with one read/write position, a type that decides
// what happens at the end of the block (refuse, grow or wrap), an alignment that typed
// reads and writes respect, and a used size (one past the highest byte written). Saved
// games, room state, emulated files and the buffer_* built-ins all go through it.
//
// No operation ever touches a byte outside [data, data + size): every offset and length
// is checked in 64-bit arithmetic first. Failures are results, not errors; only value
// conversions of the wrong kind raise script errors.
#pragma once

#include <cstdint>
#include <memory>

struct RValue;

// What happens at the end of the block (the values of buffer_fixed ... buffer_vbuffer).
enum BufferType : uint32_t {
    BUFFER_FIXED = 0,    // refuses what does not fit
    BUFFER_GROW = 1,     // grows by doubling
    BUFFER_WRAP = 2,     // continues from the start
    BUFFER_FAST = 3,     // bytes only, no alignment (Buffer_Fast)
    BUFFER_VBUFFER = 4,  // behaves as fixed
};

// Value types of typed access; multi-byte values are little-endian.
enum BufferDataType : int32_t {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F16 = 7,
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11,  // the text and a zero byte
    BUFFER_U64 = 12,
    BUFFER_TEXT = 13,  // the text without a terminator
};

// Results of Write, WriteRaw and Read.
constexpr int BUFFER_OK = 0;
constexpr int BUFFER_BAD_TYPE = -1;   // unknown type, missing text, or (Read) failed
constexpr int BUFFER_NO_ROOM = -2;    // the item does not fit
constexpr int BUFFER_NOT_BYTES = -4;  // WriteRaw and Buffer_Fast take u8 only
// The value a Read outside the buffer yields (buffer_read turns it into its message).
constexpr double BUFFER_OUTSIDE_VALUE = -3.0;

// The fixed width of a data type: 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, -, 8, -; 0 for string,
// text and unknown codes.
int32_t BufferDataType_Size(int32_t type);

// Frees a text handed out by IBuffer::ReadString.
struct BufferTextDeleter {
    void operator()(char* text) const;
};
using BufferText = std::unique_ptr<char, BufferTextDeleter>;

// A memory-manager block handed to the caller (compressed or inflated bytes).
struct BufferBlockDeleter {
    void operator()(unsigned char* block) const;
};
using BufferBlock = std::unique_ptr<unsigned char, BufferBlockDeleter>;

// The most bytes one Decompress may produce; a larger result is refused (an inflate bomb
// must not take the process's memory).
constexpr int64_t BUFFER_INFLATE_MAX_OUTPUT = int64_t{256} << 20;

class IBuffer {
public:
    // Frees the block when the buffer owns it.
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // ---- The operations in slot order of the class ------------------------------------
    // Writes value as type at the aligned position: 0, -1 bad type or missing text, -2 no room.
    virtual int Write(int32_t type, const RValue* value);
    // Copies count bytes (type must be u8) at the position: 0, -4 not u8, -2 no room.
    virtual int WriteRaw(int32_t type, const void* bytes, int32_t count);
    // Reads the next item of type at the aligned position into out: 0, or -1 (out is the
    // real -3.0 outside the buffer, the real 0 for an unknown type).
    virtual int Read(int32_t type, RValue* out);
    // Moves the position: base 0 from the start, 1 relative, 2 back from the end. Returns
    // the new position (the old one for any other base).
    virtual int32_t Seek(int32_t base, int32_t offset);
    // Reads type at offset without moving; out is left alone when nothing can be read.
    virtual void Peek(int32_t offset, int32_t type, RValue* out);
    // Writes type at offset without moving; nothing when it does not fit (never grows).
    virtual void Poke(int32_t offset, int32_t type, const RValue* value);
    // Writes a range of the used bytes to a file of the save area; true when written.
    virtual bool Save(const char* fileName, int32_t offset, int32_t size);
    // Reads a file (save area first, then the bundle) into the buffer at destOffset; true
    // whenever the file was read, even when no byte fitted.
    virtual bool Load(const char* fileName, int32_t sourceOffset, int32_t size, int32_t destOffset);
    // out := the Base64 text of a range of the used bytes.
    virtual void Base64Encode(RValue* out, int32_t offset, int32_t size);
    // Decodes text into the buffer at destOffset (size < 0: all); false when nothing decodes.
    virtual bool Base64Decode(const char* text, int32_t destOffset, int32_t size);
    // out := the MD5 hex text of a range of the whole size (unset on a buffer of size 0).
    virtual void MD5(RValue* out, int32_t offset, int32_t size);
    // out := the SHA-1 hex text of a range of the whole size.
    virtual void SHA1(RValue* out, int32_t offset, int32_t size);
    // out := the runtime's CRC-32 of a range of the whole size, as a real.
    virtual void CRC32(RValue* out, int32_t offset, int32_t size);
    // Gives the buffer a new block of newSize bytes (contents kept up to the smaller size,
    // the rest zero); returns the used size. A negative size or a failed allocation
    // changes nothing.
    virtual int32_t Resize(int32_t newSize);
    // Copies bytes of this buffer into dest (Buffer_CopyMemory's rules).
    virtual void CopyTo(int32_t sourceOffset, int32_t size, IBuffer* dest, int32_t destOffset);
    // Repeats value as type over a range, each copy aligned (stride <= 0) or every stride
    // bytes; the bytes between copies are zeroed when zeroPadding, else kept.
    virtual void Fill(int32_t offset, int32_t size, int32_t type, const RValue* value, int32_t stride,
                      bool zeroPadding);
    // Appends the pixels of a surface at the position, row by row.
    virtual void GetSurface(int32_t surface);
    // Writes bytes from offset into a whole surface when they cover it.
    virtual void SetSurface(int32_t surface, int32_t offset);
    // zlib (RFC 1950) of a range of the used bytes, or null when nothing was compressed.
    virtual BufferBlock Compress(int32_t offset, int32_t size, int32_t* outLength);
    // The used bytes inflated, or null (not zlib, truncated, or past the output cap).
    virtual BufferBlock Decompress(int32_t* outLength);

    // ---- Engine helpers ---------------------------------------------------------------
    // Copies up to elementSize x count bytes out at the position (wrapping in a wrap
    // buffer, clipped at the end elsewhere) and advances; returns the bytes moved.
    int32_t ReadBytes(void* memory, int32_t elementSize, int32_t count);
    // Copies elementSize x count bytes in at the position (a grow buffer grows to exactly
    // what is needed, a wrap buffer wraps, a fixed one clips) and advances; returns the
    // bytes moved. Moving nothing still raises the used size to the position.
    int32_t WriteBytes(const void* memory, int32_t elementSize, int32_t count);
    // Write of text as a string item (a null text writes the empty text).
    int WriteString(const char* text);
    // Read of a string item; a copy of its text, or null when nothing could be read.
    BufferText ReadString();
    // Replaces the block by size bytes of caller memory (a memory-manager block when
    // owns is true: the buffer then frees it).
    void InitOverMemory(void* memory, int32_t size, uint32_t bufferType, int32_t requestedAlignment,
                        bool owns);

    // The largest size a grow buffer reaches by growing on its own (writes, copies, loads
    // into it): 1 GiB. A write that would need more fails as a full fixed buffer's does, so
    // one write at a far position cannot make the runner take 2 GiB at once; an explicit
    // buffer_resize or a buffer created larger is not limited by it.
    static constexpr int64_t kGrowMaximum = int64_t{1} << 30;

    // Grows the block to exactly newSize bytes keeping the contents (never shrinks, the
    // position stays); false when newSize is above kGrowMaximum or memory runs out.
    bool GrowExactly(int64_t newSize);
    // Decompress with a smaller output cap (the fuzz targets and tests use it).
    BufferBlock DecompressCapped(int32_t* outLength, int64_t maxOutput);
    // used := min(max(used, end), size).
    void RaiseUsed(int64_t end);
    // True for a wrap buffer (type 2).
    bool IsWrap() const { return type == BUFFER_WRAP; }
    // True for a grow buffer (type 1).
    bool IsGrow() const { return type == BUFFER_GROW; }

    // ---- The record ---------------------------------------------------------------------
    unsigned char* block = nullptr;  // the memory block (owned when ownsBlock)
    int64_t blockSize = 0;           // bytes of the block
    unsigned char* data = nullptr;   // first data byte: the block rounded up to the alignment
    int32_t size = 0;                // capacity in bytes
    int32_t alignment = 1;           // a power of two from 1 to 512
    uint32_t type = BUFFER_GROW;     // BufferType
    int32_t position = 0;            // read/write position
    int32_t used = 0;                // one past the highest byte written, never above size
    int32_t wrapPhase = 0;           // wrap buffers: stream offset lost by wrapping, mod alignment
    bool ownsBlock = true;           // the buffer frees its block
    int32_t users = 0;               // pending asynchronous loads into the buffer

    // The alignment a request asks for: the smallest power of two not below its low nine
    // bits (so 520 gives 8, and 512 or 1024 give 1).
    static int32_t AlignmentFor(int32_t requested);

protected:
    // A zero-filled buffer of size bytes (a negative size counts as 0).
    IBuffer(int32_t size, uint32_t bufferType, int32_t requestedAlignment);
    // The empty grow buffer: size 0, alignment 1, no block, owning.
    IBuffer();

    // Moves the position up to the next multiple of the alignment of the stream offset.
    void AlignPosition();
    // Wrap buffers: brings the position back into [0, size), keeping the phase.
    void WrapPosition();
    // Grow buffers: doubles the size (from 4 when 0) until it holds needed bytes, at most
    // to kGrowMaximum; false when needed is above it.
    bool GrowToHold(int64_t needed);
    // Stores n bytes at the position and advances (byte by byte, wrapping, in a wrap
    // buffer). The caller has made sure they fit.
    void StoreAtPosition(const unsigned char* bytes, int64_t n);
    // Gathers n bytes from the position and advances, as StoreAtPosition.
    void LoadAtPosition(unsigned char* bytes, int64_t n);
    // Takes a new block of newSize bytes, keeping the contents; false when out of memory.
    bool ReplaceBlock(int32_t newSize);
    // The range [start, start + length) of the used bytes an offset and size name
    // (Save, Base64Encode, Compress); length 0 when there is none.
    void UsedRange(int32_t offset, int32_t size, int64_t* start, int64_t* length) const;
    // The range over the whole size the digests read: a start inside the block and a length
    // that continues from the block's start in a wrap buffer.
    void DigestRange(int32_t offset, int32_t size, int64_t* start, int64_t* length) const;
    // Calls feed(bytes, n) over length bytes from start, continuing from the block's start
    // at its end (wrap buffers).
    template <class Feed>
    void ForEachChunk(int64_t start, int64_t length, Feed feed) const;
};

// Buffer types 0, 1, 2 and 4.
class Buffer_Standard final : public IBuffer {
public:
    Buffer_Standard(int32_t size, uint32_t bufferType, int32_t requestedAlignment)
        : IBuffer(size, bufferType, requestedAlignment) {}
    // The empty grow buffer (IBuffer::InitEmpty).
    Buffer_Standard() = default;
};

// Buffer type 3: one byte at a time, no alignment, wrapping or growth.
class Buffer_Fast final : public IBuffer {
public:
    Buffer_Fast(int32_t size, int32_t requestedAlignment) : IBuffer(size, BUFFER_FAST, requestedAlignment) {}

    // The byte at the position (u8 only): 0, -4 other type, -2 at or past the size.
    int Write(int32_t type, const RValue* value) override;
    // The byte at the position as a number (0 on failure): 0, -4 or -2 as Write.
    int Read(int32_t type, RValue* out) override;
    // The byte at an offset inside the buffer (out 0 otherwise).
    void Peek(int32_t offset, int32_t type, RValue* out) override;
    // Stores the byte at an offset inside the buffer; nothing otherwise.
    void Poke(int32_t offset, int32_t type, const RValue* value) override;
};

// A buffer of the given type (Buffer_Fast for type 3), or null for an unknown type.
std::unique_ptr<IBuffer> Buffer_Make(int32_t size, uint32_t bufferType, int32_t requestedAlignment);
// The empty grow buffer of buffer_load and buffer_base64_decode: size 0, alignment 1.
std::unique_ptr<IBuffer> Buffer_MakeEmpty();

// Copies count bytes (negative: sourceLength) of source from sourceOffset into dest at
// destOffset. The source wraps or clips, the destination grows (a grow buffer when
// mayGrow, to exactly the end), wraps or clips; used rises over every byte written.
// Returns the destination offset after the last byte, or -1 when nothing can go.
int32_t Buffer_CopyMemory(IBuffer* dest, const void* source, int32_t sourceLength, int32_t sourceOffset,
                          int32_t count, int32_t destOffset, bool mayGrow, bool destWraps, bool sourceWraps);
// The same copy between two plain blocks (never grows); the end offset or -1.
int32_t Buffer_CopyMemoryToMemory(void* dest, int32_t destLength, const void* source, int32_t sourceLength,
                                  int32_t sourceOffset, int32_t count, int32_t destOffset, bool destWraps,
                                  bool sourceWraps);

// Bytes per pixel of a surface texture format code: 4 for rgba8unorm (6) and r32float
// (10); 2 for r16float (9), rgba4unorm (11) and rg8unorm (13); 8 for rgba16float (14);
// 16 for rgba32float (15); 1 for r8unorm (12) and anything else.
int32_t Surface_FormatBytesPerPixel(int32_t format);
