/*
 * Reads words, floats and text references one after another and checks record counts before the
 * caller makes anything for them. The typed reads go through Word, which moves on by 4 bytes only
 * after the reader has accepted the read. Fits probes ahead and leaves the position alone.
 */
#include "timeline/image_cursor.h"

#include <cstring>
#include <string>

bool ImageCursor::Word(uint32_t* out, const char* what) {
    if (!reader_.Word(position_, out, what)) return false;
    position_ += 4;
    return true;
}

bool ImageCursor::I32(int32_t* out, const char* what) {
    uint32_t word = 0;
    if (!Word(&word, what)) return false;
    *out = static_cast<int32_t>(word);
    return true;
}

bool ImageCursor::F32(float* out, const char* what) {
    uint32_t word = 0;
    if (!Word(&word, what)) return false;
    // Copies the bits without converting the number: the word 0x3F800000 becomes 1.0.
    std::memcpy(out, &word, sizeof(float));
    return true;
}

bool ImageCursor::Text(const char** out, const char* what) {
    uint32_t offset = 0;
    return Word(&offset, what) && reader_.Text(offset, out, what);
}

bool ImageCursor::Count(int32_t* count, uint64_t recordSize, const char* what) {
    if (!I32(count, what)) return false;
    if (*count < 0) return reader_.Fail("is negative (" + std::to_string(*count) + ")", what);
    return Fits(static_cast<uint64_t>(*count), recordSize, what);
}

bool ChunkEntries_Count(ImageReader& reader, size_t payloadSize, uint32_t* count, const char* what) {
    if (!reader.PayloadWord(1, count, what)) return false;
    // Two words precede the offsets: a 40-byte payload has 10 words and so room for 8 entries.
    if (*count > payloadSize / 4 - 2)
        return reader.Fail("is " + std::to_string(*count) + ", more entries than the chunk holds", what);
    return true;
}

bool ChunkEntries_Offset(ImageReader& reader, uint32_t i, uint32_t* offset) {
    return reader.PayloadWord(uint64_t{i} + 2, offset, "entry offset");
}

bool ImageCursor::Fits(uint64_t count, uint64_t recordSize, const char* what) {
    if (!reader_.TakeEntries(count, what)) return false;
    // count is at most a quarter of the image (the budget), so this cannot overflow.
    const uint64_t bytes = count * recordSize;
    // With 0 bytes the probe below would land 4 bytes before the position.
    if (bytes < 4) return true;
    uint32_t probe = 0;
    // Reading the last word is enough: 10 records of 12 bytes span 120 bytes, so the probe is at
    // position + 116.
    return reader_.Word(position_ + bytes - 4, &probe, what);
}
