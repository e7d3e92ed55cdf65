// Typed reads and writes of saved room state (layer and camera records) through a buffer.
// Each remembers whether any access failed, so a record is written or read whole or
// reported as cut short.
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
    void Bool(bool v) { S32(v ? 1 : 0); }
    void Str(const char* text) {
        ok_ = buffer_->WriteString(text != nullptr ? text : "") == BUFFER_OK && ok_;
    }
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
    int32_t S32() { return static_cast<int32_t>(Get(BUFFER_S32)); }
    uint32_t U32() { return static_cast<uint32_t>(Get(BUFFER_U32)); }
    float F32() { return static_cast<float>(Get(BUFFER_F32)); }
    bool Bool() { return S32() != 0; }
    std::string Str() {
        if (!ok_) return {};
        BufferText text = buffer_->ReadString();
        if (text == nullptr) ok_ = false;
        return text != nullptr ? std::string(text.get()) : std::string();
    }
    bool ok() const { return ok_; }

private:
    double Get(int32_t type) {
        if (!ok_) return 0;
        RValue v{};
        Value_InitReal(&v, 0);
        const bool read = buffer_->Read(type, &v) == BUFFER_OK;
        // Unsigned 32-bit items come back as 64-bit integers, the others as reals.
        if (read && Value_Kind(&v) == VALUE_NUMBER) return v.real;
        if (read && Value_Kind(&v) == VALUE_INT64) return static_cast<double>(v.i64);
        ok_ = false;
        Value_Destroy(&v);
        return 0;
    }
    IBuffer* buffer_;
    bool ok_ = true;
};
