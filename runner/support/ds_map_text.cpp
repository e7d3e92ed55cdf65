// The text form of a map: version 403, count, then key and value records in iteration
// order; and the older colon-separated text "F:key:value,..." the reader still accepts.
#include <cstring>
#include <utility>
#include <vector>

#include "code/value.h"
#include "support/ds_map.h"
#include "support/ds_text.h"
#include "support/stream.h"

static constexpr int32_t kMapVersionBase = 400;

std::string CDS_Map::WriteToString() {
    CStream stream;
    stream.WriteInteger(kMapVersionBase + 3);
    stream.WriteInteger(hash_.count);
    ForEach([&stream](CDS_MapEntry* entry) {
        DsText_WriteValue(&stream, &entry->key);
        DsText_WriteValue(&stream, &entry->value);
    });
    return stream.ConvertToString();
}

void CDS_Map::AddUnchecked(const RValue* key, const RValue* value) {
    DsProxy_Ensure(&proxy_, DS_KIND_MAP, this, MarkEntries, key, value);
    InsertCopy(HashKey(key), key, value);
}

namespace {

using Pairs = std::vector<std::pair<RValue, RValue>>;

void ReleasePairs(Pairs* pairs) {
    for (auto& [key, value] : *pairs) {
        Value_Destroy(&key);
        Value_Destroy(&value);
    }
    pairs->clear();
}

// Reads the key and value records of a stream text; false when the text is refused.
bool ReadStreamPairs(const char* text, Pairs* pairs) {
    CStream stream;
    stream.ConvertFromString(text);
    const int32_t mode = DsText_ModeFor(stream.ReadInteger(), kMapVersionBase, false);
    if (mode < 0) return false;
    int32_t count = 0;
    if (!DsText_ReadCount(&stream, 8, &count)) return false;
    pairs->reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        RValue key;
        RValue value;
        if (!DsText_ReadValue(&key, &stream, mode)) {
            ReleasePairs(pairs);
            return false;
        }
        if (!DsText_ReadValue(&value, &stream, mode)) {
            Value_Destroy(&key);
            ReleasePairs(pairs);
            return false;
        }
        pairs->emplace_back(key, value);
    }
    return true;
}

bool IsFieldEnd(char c) {
    return c == '\0' || c == ',' || c == ':';
}

// A hexadecimal digit's value (any other character counts as 0).
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// A text field: pairs of digits up to ',', ':' or the end, each pair one byte; the cursor
// is left after the pairs decoded.
std::string DecodeTextField(const char** cursor) {
    const char* p = *cursor;
    size_t length = 0;
    while (!IsFieldEnd(p[length])) ++length;
    std::string text;
    for (size_t i = 0; i + 1 < length; i += 2) {
        text.push_back(static_cast<char>(HexDigit(p[i]) * 16 + HexDigit(p[i + 1])));
    }
    *cursor = p + (length / 2) * 2;
    return text;
}

// A real field: up to 8 pairs giving the double's bytes from the most significant down
// (fewer leave the low bytes 0); digits past the 16th are skipped.
double DecodeRealField(const char** cursor) {
    const char* p = *cursor;
    uint64_t bits = 0;
    int pairs = 0;
    while (pairs < 8 && !IsFieldEnd(p[0]) && !IsFieldEnd(p[1])) {
        bits |= static_cast<uint64_t>(HexDigit(p[0]) * 16 + HexDigit(p[1])) << (56 - 8 * pairs);
        p += 2;
        ++pairs;
    }
    while (!IsFieldEnd(*p)) ++p;
    *cursor = p;
    double real = 0.0;
    std::memcpy(&real, &bits, sizeof(real));
    return real;
}

// One field as a value: a string when isString, else a real.
RValue DecodeField(const char** cursor, bool isString) {
    RValue value{};
    if (isString) {
        const std::string text = DecodeTextField(cursor);
        Value_InitString(&value, text.c_str());
    } else {
        Value_InitReal(&value, DecodeRealField(cursor));
    }
    return value;
}

// The legacy text: entries of a flag character, ':', a key field, one separator and a value
// field, each entry followed by one skipped character. Never reads past the terminating zero.
void ReadLegacyPairs(const char* text, Pairs* pairs) {
    const char* p = text;
    while (*p != '\0') {
        const int flags = *p - '0';
        ++p;
        if (*p == '\0') break;
        ++p;  // the ':' after the flag
        RValue key = DecodeField(&p, (flags & 1) != 0);
        if (*p != '\0') ++p;  // the separator
        RValue value = DecodeField(&p, (flags & 2) != 0);
        pairs->emplace_back(key, value);
        if (*p != '\0') ++p;  // normally ','
    }
}

}  // namespace

bool CDS_Map::ReadFromString(const char* text) {
    // The map is emptied whatever the text holds: a refused text leaves it empty.
    Clear();
    if (text == nullptr || text[0] == '\0' || text[1] == '\0') return false;
    Pairs pairs;
    const bool legacy = text[1] == ':';
    if (legacy) {
        ReadLegacyPairs(text, &pairs);
    } else if (!ReadStreamPairs(text, &pairs)) {
        return false;
    }
    for (auto& [key, value] : pairs) {
        if (legacy) {
            AddUnchecked(&key, &value);
        } else {
            Add(&key, &value);
        }
    }
    ReleasePairs(&pairs);
    return true;
}
