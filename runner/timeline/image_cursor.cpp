#include "timeline/image_cursor.h"

#include <cstring>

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
    std::memcpy(out, &word, sizeof(float));
    return true;
}

bool ImageCursor::Text(const char** out, const char* what) {
    uint32_t offset = 0;
    return Word(&offset, what) && reader_.Text(offset, out, what);
}

bool ImageCursor::Fits(uint64_t count, uint64_t recordSize, const char* what) {
    if (!reader_.TakeEntries(count, what)) return false;
    // count is at most a quarter of the image (the budget), so this cannot overflow.
    const uint64_t bytes = count * recordSize;
    if (bytes < 4) return true;
    uint32_t probe = 0;
    return reader_.Word(position_ + bytes - 4, &probe, what);
}
