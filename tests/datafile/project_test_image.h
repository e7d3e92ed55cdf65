// Reads back a data-file image in the project tests, word by word from the file's own tables
// (not through the writer library), so a test sees what a reader of the file would see.
// Every read is bounds-checked: a read outside the image throws and fails the test.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace projtest {

class ImageView {
public:
    explicit ImageView(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    uint32_t U32(uint32_t at) const {
        Check(at, 4);
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[at + i];
        return v;
    }
    int32_t I32(uint32_t at) const { return static_cast<int32_t>(U32(at)); }
    float F32(uint32_t at) const {
        const uint32_t bits = U32(at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // The NUL-terminated text at a file offset (a string reference).
    std::string Text(uint32_t at) const {
        std::string out;
        for (;; ++at) {
            Check(at, 1);
            if (bytes_[at] == 0) return out;
            out.push_back(static_cast<char>(bytes_[at]));
        }
    }
    // The chunk identifiers in file order.
    std::vector<std::string> ChunkIds() const {
        std::vector<std::string> ids;
        for (uint32_t at = 8; at < bytes_.size(); at += 8 + U32(at + 4))
            ids.emplace_back(reinterpret_cast<const char*>(&bytes_[at]), 4);
        return ids;
    }
    // File offset of the first payload byte of chunk id; throws when there is none.
    uint32_t Chunk(std::string_view id) const {
        for (uint32_t at = 8; at < bytes_.size(); at += 8 + U32(at + 4)) {
            Check(at, 8);
            if (std::string_view(reinterpret_cast<const char*>(&bytes_[at]), 4) == id) return at + 8;
        }
        throw std::runtime_error("no chunk " + std::string(id));
    }
    // The entry offsets of the list at a file offset (u32 count, then the offsets).
    std::vector<uint32_t> List(uint32_t at) const {
        std::vector<uint32_t> out;
        const uint32_t count = U32(at);
        for (uint32_t i = 0; i < count; ++i) out.push_back(U32(at + 4 + 4 * i));
        return out;
    }
    // The names of the code entries, in code-index order.
    std::vector<std::string> CodeNames() const {
        std::vector<std::string> names;
        for (uint32_t entry : List(Chunk("CODE"))) names.push_back(Text(U32(entry)));
        return names;
    }

private:
    void Check(uint32_t at, uint32_t size) const {
        if (uint64_t(at) + size > bytes_.size())
            throw std::out_of_range("read past the image at " + std::to_string(at));
    }
    const std::vector<uint8_t>& bytes_;
};

}  // namespace projtest
