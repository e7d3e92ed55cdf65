/*
 * Reads words, texts and list counts out of a loaded image, checking bounds before each access.
 * PayloadWord is bounded by the chunk's payload, while Word and Text are bounded by the whole
 * image and carry the record and list reads. Failure is sticky: the readers test failed_ first, so
 * a caller can chain reads and check once at the end. An output counts only when its call returned
 * true.
 */
#include "script/image_reader.h"

#include <cstring>

// The little-endian word at data.
static uint32_t LoadWord(const uint8_t* data) {
    // Each byte is widened before its shift, since a top byte of 0x80 or more would not fit a
    // signed int. Bytes 01 02 00 00 give 513.
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

ImageReader::ImageReader(ImageSpan image, size_t payloadOffset, size_t payloadSize, const char* chunkName)
    : image_(image),
      payloadOffset_(payloadOffset),
      payloadSize_(payloadSize),
      chunk_(chunkName),
      entriesLeft_(image.size / 4) {
    // The size is compared with what remains after the offset, so no sum can wrap: in a 100-byte
    // image, offset 90 with size 20 fails because 20 > 10.
    if (image_.data == nullptr || payloadOffset > image_.size || payloadSize > image_.size - payloadOffset) {
        Fail("does not lie inside the data file (" + std::to_string(image_.size) + " bytes)",
             "chunk payload");
    }
}

bool ImageReader::Fail(const std::string& explanation, const char* what) {
    if (failed_) return false;
    failed_ = true;
    error_ = std::string(chunk_ != nullptr ? chunk_ : "chunk") + ": ";
    if (!context_.empty()) error_ += context_ + ": ";
    error_ += std::string(what != nullptr ? what : "field") + " " + explanation;
    return false;
}

bool ImageReader::PayloadWord(uint64_t index, uint32_t* out, const char* what) {
    if (failed_) return false;
    // Dividing counts whole words only and keeps a huge index from overflowing: a 10-byte payload
    // has words 0 and 1.
    if (index >= payloadSize_ / 4) {
        return Fail("(word " + std::to_string(index) + ") lies past the end of the chunk (" +
                        std::to_string(payloadSize_) + " bytes)",
                    what);
    }
    *out = LoadWord(image_.data + payloadOffset_ + index * 4);
    return true;
}

bool ImageReader::Word(uint64_t offset, uint32_t* out, const char* what) {
    if (failed_) return false;
    // The size test comes first because image_.size - 4 would wrap on a tiny image.
    if (image_.size < 4 || offset > image_.size - 4) {
        return Fail("at offset " + std::to_string(offset) + " lies outside the data file (" +
                        std::to_string(image_.size) + " bytes)",
                    what);
    }
    *out = LoadWord(image_.data + offset);
    return true;
}

bool ImageReader::RecordWord(uint32_t recordOffset, uint32_t index, uint32_t* out, const char* what) {
    // Widened to 64 bits before the arithmetic, so a large index cannot wrap round to a valid
    // offset.
    return Word(uint64_t{recordOffset} + uint64_t{index} * 4, out, what);
}

bool ImageReader::Text(uint32_t offset, const char** out, const char* what) {
    if (failed_) return false;
    // Succeeds with a null text, so callers must test the pointer as well as the result.
    if (offset == 0) {
        *out = nullptr;
        return true;
    }
    if (offset >= image_.size) {
        return Fail("text offset " + std::to_string(offset) + " lies outside the data file (" +
                        std::to_string(image_.size) + " bytes)",
                    what);
    }
    const void* end = std::memchr(image_.data + offset, 0, image_.size - offset);
    if (end == nullptr) {
        return Fail("text at offset " + std::to_string(offset) + " runs past the end of the data file", what);
    }
    *out = reinterpret_cast<const char*>(image_.data + offset);
    return true;
}

bool ImageReader::RecordText(uint32_t recordOffset, uint32_t index, const char** out, const char* what) {
    uint32_t offset = 0;
    return RecordWord(recordOffset, index, &offset, what) && Text(offset, out, what);
}

bool ImageReader::List(uint32_t offset, uint32_t limit, uint32_t* count, const char* what) {
    if (failed_) return false;
    if (offset == 0) {
        *count = 0;
        return true;
    }
    if (!Word(offset, count, what)) return false;
    // Tested before the budget is charged, so a count above the limit spends nothing.
    if (*count > limit) {
        return Fail("count " + std::to_string(*count) + " is above the limit of " + std::to_string(limit),
                    what);
    }
    if (!TakeEntries(*count, what)) return false;
    // The count's words follow the count word.
    const uint64_t end = uint64_t{offset} + 4 + uint64_t{*count} * 4;
    if (end > image_.size) {
        return Fail("has " + std::to_string(*count) + " entries at offset " + std::to_string(offset) +
                        ", running past the end of the data file (" + std::to_string(image_.size) + " bytes)",
                    what);
    }
    return true;
}

bool ImageReader::TakeEntries(uint64_t count, const char* what) {
    if (failed_) return false;
    // The budget is shared by all lists of this reader: a 400-byte image allows 100 entries, so
    // after a list of 60, one of 50 fails.
    if (count > entriesLeft_) {
        return Fail(
            "makes the chunk's lists hold more entries than the data file has room for "
            "(records point at each other in a loop?)",
            what);
    }
    entriesLeft_ -= count;
    return true;
}
