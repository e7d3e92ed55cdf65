// Typed reads and writes of a saved game's records (header, rooms, layers, cameras, input)
// through a buffer. Each remembers whether any access failed, so a record is written or read
// whole or reported as cut short; the reader also lets the check of a whole saved state hold
// every count against the bytes left.
#pragma once

#include <cstdint>
#include <string>

#include "buffer/buffer.h"
#include "code/value.h"

class SavedWriter {
public:
    explicit SavedWriter(IBuffer* buffer) : buffer_(buffer) {}
    void S32(int32_t v) { Put(BUFFER_S32, static_cast<double>(v)); }
    void U32(uint32_t v) { Put(BUFFER_U32, static_cast<double>(v)); }
    void F32(float v) { Put(BUFFER_F32, static_cast<double>(v)); }
    void F64(double v) { Put(BUFFER_F64, v); }
    void Bool(bool v) { S32(v ? 1 : 0); }
    void Str(const char* text) {
        ok_ = buffer_->WriteString(text != nullptr ? text : "") == BUFFER_OK && ok_;
    }
    void Str(const std::string& text) { Str(text.c_str()); }
    bool ok() const { return ok_; }

private:
    void Put(int32_t type, double d) {
        RValue v{};
        Value_InitReal(&v, d);
        ok_ = buffer_->Write(type, &v) == BUFFER_OK && ok_;
    }
    IBuffer* buffer_;
    bool ok_ = true;
};

class SavedReader {
public:
    explicit SavedReader(IBuffer* buffer) : buffer_(buffer) {}
    int32_t S16() { return static_cast<int32_t>(Get(BUFFER_S16)); }
    int32_t S32() { return static_cast<int32_t>(Get(BUFFER_S32)); }
    uint32_t U32() { return static_cast<uint32_t>(Get(BUFFER_U32)); }
    float F32() { return static_cast<float>(Get(BUFFER_F32)); }
    double F64() { return Get(BUFFER_F64); }
    uint64_t U64() { return static_cast<uint64_t>(Get(BUFFER_U64)); }
    bool Bool() { return S32() != 0; }
    // A string item; a text without its terminator inside the buffer fails.
    std::string Str() {
        if (!ok_) return {};
        BufferText text = buffer_->ReadString();
        if (text == nullptr || buffer_->position > buffer_->size) {
            ok_ = false;
            return {};
        }
        return std::string(text.get());
    }
    // Skips n items of a fixed-width type.
    void Skip(int32_t type, int32_t n) {
        for (int32_t i = 0; i < n && ok_; ++i) Get(type);
    }
    // True when count records of at least minBytes each can still follow; a false answer
    // marks the read failed (a damaged count never drives a long loop or a large block).
    bool Fits(int32_t count, int64_t minBytes) {
        const int64_t left = static_cast<int64_t>(buffer_->size) - buffer_->position;
        if (count < 0 || static_cast<int64_t>(count) * minBytes > left) ok_ = false;
        return ok_;
    }
    void Fail() { ok_ = false; }
    bool ok() const { return ok_; }
    IBuffer* buffer() const { return buffer_; }

private:
    double Get(int32_t type) {
        if (!ok_) return 0;
        RValue v{};
        Value_InitReal(&v, 0);
        const bool read = buffer_->Read(type, &v) == BUFFER_OK;
        // Unsigned 32-bit and 64-bit items come back as 64-bit integers, the others as reals.
        if (read && Value_Kind(&v) == VALUE_NUMBER) return v.real;
        if (read && Value_Kind(&v) == VALUE_INT64) return static_cast<double>(v.i64);
        ok_ = false;
        Value_Destroy(&v);
        return 0;
    }
    IBuffer* buffer_;
    bool ok_ = true;
};
