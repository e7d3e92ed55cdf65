// Little-endian byte strings of the rollback state: a growing writer (with the placeholder
// patch the counts need) and a bounds-checked reader that never reads past its bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class RollbackWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void S16(int16_t v) { Put(&v, 2); }
    void S32(int32_t v) { Put(&v, 4); }
    void U32(uint32_t v) { Put(&v, 4); }
    void U64(uint64_t v) { Put(&v, 8); }
    void F32(float v) { Put(&v, 4); }
    void F64(double v) { Put(&v, 8); }
    // The text's bytes and one NUL.
    void String(const char* text);
    void Raw(const void* data, size_t size) { Put(data, size); }
    // Overwrites the int32 at an earlier position.
    void PatchS32(size_t at, int32_t v) { std::memcpy(bytes_.data() + at, &v, 4); }
    size_t Position() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    // The host is little-endian, as the format is.
    void Put(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    std::vector<uint8_t> bytes_;
};

// Every read answers false, and leaves its output zero, once the bytes run out.
class RollbackReader {
public:
    RollbackReader(const uint8_t* data, size_t size) : data_(data), size_(data != nullptr ? size : 0) {}

    bool U8(uint8_t* v) { return Get(v, 1); }
    bool S16(int16_t* v) { return Get(v, 2); }
    bool S32(int32_t* v) { return Get(v, 4); }
    bool U32(uint32_t* v) { return Get(v, 4); }
    bool U64(uint64_t* v) { return Get(v, 8); }
    bool F32(float* v) { return Get(v, 4); }
    bool F64(double* v) { return Get(v, 8); }
    // A NUL-terminated text that lies wholly inside the bytes.
    bool String(std::string* out);
    bool Raw(void* out, size_t size) { return Get(out, size); }
    size_t Position() const { return at_; }
    size_t Remaining() const { return size_ - at_; }

private:
    bool Get(void* out, size_t size) {
        if (size > size_ - at_) {
            std::memset(out, 0, size);
            at_ = size_;
            return false;
        }
        if (size > 0) std::memcpy(out, data_ + at_, size);
        at_ += size;
        return true;
    }
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
