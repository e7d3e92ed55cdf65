// A hand-built data image for the header, options and room readers: texts laid out as
// the string table lays them out (a length word, the bytes, a zero), then one payload
// written at explicit byte offsets, so each test states the chunk table's layout itself.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/image_reader.h"

class TestImage {
public:
    // Eight leading bytes keep every text away from offset 0 (which means "none").
    TestImage() : bytes_(8, 0) {}

    // Adds a text; returns the offset of its first character (its string reference).
    uint32_t String(const std::string& text) {
        PutWord(bytes_.size(), static_cast<uint32_t>(text.size()));
        const uint32_t at = static_cast<uint32_t>(bytes_.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
        while (bytes_.size() % 4 != 0) bytes_.push_back(0);
        return at;
    }
    // The file offset the payload will start at (after the texts added so far).
    uint32_t PayloadStart() const { return static_cast<uint32_t>(bytes_.size()); }

    // The payload's size: cut or padded with zero bytes (what was written stays).
    void SetPayloadSize(size_t size) { payload_.resize(size, 0); }
    void Word(size_t offset, uint32_t value) {
        if (payload_.size() < offset + 4) payload_.resize(offset + 4, 0);
        for (int b = 0; b < 4; ++b) payload_[offset + b] = static_cast<uint8_t>(value >> (8 * b));
    }
    void Float(size_t offset, float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Word(offset, bits);
    }
    void Byte(size_t offset, uint8_t value) {
        if (payload_.size() <= offset) payload_.resize(offset + 1, 0);
        payload_[offset] = value;
    }
    size_t PayloadSize() const { return payload_.size(); }

    // Lays out texts then payload; the span stays valid until the image changes.
    ImageSpan Build() {
        image_ = bytes_;
        payloadOffset_ = image_.size();
        image_.insert(image_.end(), payload_.begin(), payload_.end());
        return ImageSpan{image_.data(), image_.size()};
    }
    size_t PayloadOffset() const { return payloadOffset_; }
    // Adds bytes after everything (an unterminated text at the end of the image).
    uint32_t RawTail(const std::string& bytes) {
        tail_ = bytes;
        return static_cast<uint32_t>(bytes_.size() + payload_.size());
    }
    ImageSpan BuildWithTail() {
        Build();
        image_.insert(image_.end(), tail_.begin(), tail_.end());
        return ImageSpan{image_.data(), image_.size()};
    }

private:
    void PutWord(size_t at, uint32_t value) {
        bytes_.resize(at + 4);
        for (int b = 0; b < 4; ++b) bytes_[at + b] = static_cast<uint8_t>(value >> (8 * b));
    }

    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> payload_;
    std::vector<uint8_t> image_;
    std::string tail_;
    size_t payloadOffset_ = 0;
};
