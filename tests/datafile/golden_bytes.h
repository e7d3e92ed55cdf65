// Hand-written expected bytes for the writer's tests: a little-endian byte list built field by
// field from the chunk tables, independently of the writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct Golden {
    std::vector<uint8_t> bytes;

    Golden& u8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Golden& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Golden& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Golden& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Golden& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Golden& zeros(size_t n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    // Four identifier letters or any literal text, without terminator.
    Golden& text(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
};

// The u32 at offset of a built image (for following offsets in tests).
inline uint32_t WordAt(const std::vector<uint8_t>& image, size_t offset) {
    return static_cast<uint32_t>(image.at(offset)) | static_cast<uint32_t>(image.at(offset + 1)) << 8 |
           static_cast<uint32_t>(image.at(offset + 2)) << 16 |
           static_cast<uint32_t>(image.at(offset + 3)) << 24;
}
