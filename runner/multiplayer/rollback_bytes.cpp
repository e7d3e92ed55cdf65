/*
 * Carries text through the byte format with its terminator: "ab" takes three bytes, and the reader
 * steps over all three to reach the next value.
 */
#include "multiplayer/rollback_bytes.h"

void RollbackWriter::String(const char* text) {
    // Null text is written as empty, one NUL byte.
    if (text == nullptr) text = "";
    Put(text, std::strlen(text) + 1);
}

bool RollbackReader::String(std::string* out) {
    const void* end = at_ < size_ ? std::memchr(data_ + at_, 0, size_ - at_) : nullptr;
    // Without a terminator the remaining bytes are used up, so later reads fail too.
    if (end == nullptr) {
        out->clear();
        at_ = size_;
        return false;
    }
    const size_t length = static_cast<const uint8_t*>(end) - (data_ + at_);
    out->assign(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length + 1;
    return true;
}
