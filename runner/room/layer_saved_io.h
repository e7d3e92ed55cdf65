// Typed reads and writes of a saved game's records (header, rooms, layers, cameras, input)
// through a buffer. Each remembers whether any access failed, so a record is written or read
// whole or reported as cut short; the reader also lets the check of a whole saved state hold
// every count against the bytes left.
#pragma once

#include <cstdint>
#include <string>

#include "buffer/buffer.h"
#include "code/value.h"
#include "code/value_serialise.h"
#include "io/save_game_bytes.h"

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
    // A saved value (kind word, payload, an array's elements), as the value writer writes it.
    void Value(const RValue* v) { ok_ = Value_Serialise(v, buffer_) && ok_; }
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

// Records are read straight from the buffer's bytes, with the rules of typed buffer reads.
class SavedReader : public SavedBytes {
public:
    using SavedBytes::SavedBytes;
    // A string item; a text without its terminator inside the buffer fails.
    std::string Str() { return std::string(Text()); }
};
