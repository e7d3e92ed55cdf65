/*
 * Reads little-endian values and text from an image held in memory, turning each failed check into
 * a damage message and an empty or substitute result, so a dump can carry on past bad data. Word
 * is the base of the float, list and table reads, which add their own count checks. The messages
 * and the walking budget belong to the reader and build up over its whole life, across chunks.
 */
#include "datafile/dump_reader.h"

#include <cstring>

namespace datafile {

static std::string Hex(uint64_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

std::optional<uint32_t> DumpReader::Word(uint64_t offset, const std::string& what) {
    // Testing the offset first keeps the subtraction from wrapping, and offset + 4 is never
    // formed, so a huge offset can't slip through. In a 10-byte image, offset 7 leaves 3 bytes and
    // fails.
    if (offset > size_ || size_ - offset < 4) {
        Damage(what + ": word at " + Hex(offset) + " lies outside the file");
        return std::nullopt;
    }
    const uint8_t* p = data_ + offset;
    // Building the value from single bytes makes it independent of the host's byte order and of
    // the offset's alignment.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::optional<uint16_t> DumpReader::Half(uint64_t offset, const std::string& what) {
    if (offset > size_ || size_ - offset < 2) {
        Damage(what + ": half-word at " + Hex(offset) + " lies outside the file");
        return std::nullopt;
    }
    return static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
}

std::optional<uint8_t> DumpReader::Byte(uint64_t offset, const std::string& what) {
    if (offset >= size_) {
        Damage(what + ": byte at " + Hex(offset) + " lies outside the file");
        return std::nullopt;
    }
    return data_[offset];
}

std::optional<float> DumpReader::Float(uint64_t offset, const std::string& what) {
    std::optional<uint32_t> w = Word(offset, what);
    if (!w) return std::nullopt;
    float f;
    std::memcpy(&f, &*w, sizeof f);
    return f;
}

std::string DumpReader::Text(uint32_t offset, const std::string& what) {
    if (offset == 0) return "none";
    if (offset >= size_) {
        Damage(what + ": text at " + Hex(offset) + " lies outside the file");
        return "<outside>";
    }
    const void* end = std::memchr(data_ + offset, 0, size_ - offset);
    if (end == nullptr) {
        Damage(what + ": text at " + Hex(offset) + " runs to the end of the file");
        return "<unterminated>";
    }
    const size_t length = static_cast<const uint8_t*>(end) - (data_ + offset);
    std::string quoted = "\"";
    // The limit counts source bytes, so escapes can make the result longer than 200 characters.
    for (size_t i = 0; i < length && i < 200; ++i) {
        const unsigned char ch = data_[offset + i];
        if (ch == '"' || ch == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(ch);
        } else if (ch < 0x20 || ch == 0x7F) {
            // substr(2) drops the 0x that Hex adds; there is no zero padding, so a newline byte
            // prints as \xa.
            quoted += "\\x" + Hex(ch).substr(2);
        } else {
            quoted += static_cast<char>(ch);
        }
    }
    if (length > 200) quoted += "...";
    return quoted + "\"";
}

std::optional<uint32_t> DumpReader::ListCount(uint64_t offset, const std::string& what) {
    std::optional<uint32_t> count = Word(offset, what + " count");
    if (!count) return std::nullopt;
    // Word succeeded, so at least 4 bytes follow offset and this can't wrap.
    if ((size_ - offset - 4) / 4 < *count) {
        Damage(what + ": " + std::to_string(*count) + " entries do not fit in the file");
        return std::nullopt;
    }
    if (!Spend(*count, what)) return std::nullopt;
    return count;
}

// The count is held against the payload rather than the whole file, and nothing is taken from the
// Spend budget.
std::optional<uint32_t> DumpReader::PayloadTable(uint32_t payload, uint32_t size, const std::string& what) {
    // A payload too short for its count word holds no table (and must not wrap the check).
    if (size < 4) {
        Damage(what + ": payload of " + std::to_string(size) + " bytes has no room for its count");
        return std::nullopt;
    }
    const uint32_t count = At(payload, what);
    if ((size - 4) / 4 < count) {
        Damage(what + ": " + std::to_string(count) + " entries run past the payload");
        return std::nullopt;
    }
    return count;
}

// A 4000-byte file allows 1000 + 1024 = 2024 steps in total. A refused request stays counted, so
// later ones are refused too.
bool DumpReader::Spend(uint64_t n, const std::string& what) {
    const uint64_t budget = size_ / 4 + 1024;
    steps_ += n;
    if (steps_ <= budget) return true;
    Damage(what + ": the records walk more entries than the file has words");
    return false;
}

void DumpReader::Damage(const std::string& message) {
    // Keeps the first 100 messages, which bounds memory on a badly damaged file; Damaged() still
    // answers correctly.
    if (damage_.size() < 100) damage_.push_back(message);
}

}  // namespace datafile
