// A small writer of data images for the chunk-reader tests: words and zero-terminated
// texts appended at known offsets, so a test lays out a chunk word by word as the file
// format describes it (the layout knowledge stays in the test, not in a shared writer).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "script/image_reader.h"

namespace imagetest {

class ImageBuilder {
public:
    // An image that starts with an 8-byte chunk header (four letters and a size word), so
    // no record lies at offset 0 (which means "absent").
    explicit ImageBuilder(const char* chunk) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(chunk[i]));
        Word(0);
    }

    // Offset of the next byte appended.
    uint32_t Here() const { return static_cast<uint32_t>(bytes_.size()); }
    // Appends a little-endian word; returns its offset.
    uint32_t Word(uint32_t word) {
        const uint32_t at = Here();
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(word >> (8 * i)));
        return at;
    }
    // Appends consecutive words; returns the offset of the first.
    uint32_t Words(std::initializer_list<uint32_t> words) {
        const uint32_t at = Here();
        for (uint32_t w : words) Word(w);
        return at;
    }
    // Appends a zero-terminated text padded to a word boundary; returns its offset.
    uint32_t Text(const std::string& text) {
        const uint32_t at = Here();
        for (char c : text) bytes_.push_back(static_cast<uint8_t>(c));
        bytes_.push_back(0);
        while (bytes_.size() % 4 != 0) bytes_.push_back(0);
        return at;
    }
    // Overwrites the word at offset.
    void Patch(uint32_t offset, uint32_t word) {
        for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(word >> (8 * i));
    }
    // Cuts the image to size bytes.
    void Truncate(size_t size) { bytes_.resize(size); }

    ImageSpan Span() const { return ImageSpan{bytes_.data(), bytes_.size()}; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace imagetest
