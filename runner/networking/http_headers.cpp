/*
 * Turns a map of header entries into the header text of a request, and a raw response header block
 * into map entries. On the way out each entry passes through AddLine, which either appends a line
 * to the one shared HttpHeaderText or marks it refused, and which also settles the body length.
 * Both directions look the map up under a DsMutexGuard and use its pointer only while that guard
 * exists.
 */
#include "networking/http_headers.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "code/value.h"
#include "code/value_text.h"
#include "support/ds_common.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"

namespace {

bool EqualsNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        // The casts matter: std::tolower is undefined for a negative char other than EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string TextOf(const RValue* value) {
    TextBuffer buffer;
    TextBuffer_AppendValue(&buffer, value);
    std::string text =
        buffer.text != nullptr ? std::string(buffer.text, static_cast<size_t>(buffer.length)) : "";
    TextBuffer_Free(&buffer);
    return text;
}

// A header name or value that cannot break out of its line.
bool IsSafe(const std::string& text) {
    // The explicit length 3 keeps the NUL in the search set; without it the string would end after
    // "\r\n".
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// The number a Content-Length value names, or -1 when it names none.
int64_t LengthOf(const RValue* value, const std::string& text) {
    if (Value_Kind(value) != VALUE_STRING) {
        const double number = Value_AsReal(value);
        // NaN fails both comparisons and gives -1; the upper bound keeps the cast within int64_t.
        return number >= 0 && number < 9.0e18 ? static_cast<int64_t>(number) : -1;
    }
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // Leading digits are enough: "12abc" gives 12, while "abc" and "-5" give -1.
    return end != text.c_str() && number >= 0 ? number : -1;
}

void AddLine(HttpHeaderText* out, const RValue* key, const RValue* value, int64_t bodyLength) {
    const std::string name = TextOf(key);
    const std::string text = TextOf(value);
    if (name.empty() || !IsSafe(name) || !IsSafe(text)) {
        // The flag is needed beside refusedKey because the refused key may itself be empty.
        if (!out->refused) out->refusedKey = name;
        out->refused = true;
        return;
    }
    if (EqualsNoCase(name, "Content-Length")) {
        const int64_t given = LengthOf(value, text);
        if (given >= 0) {
            // With a body of 100 bytes, an entry of 50 gives 50; a second entry of 80, spelled in
            // another case, then keeps 50.
            const int64_t limited = bodyLength >= 0 && bodyLength < given ? bodyLength : given;
            out->contentLength =
                out->contentLength >= 0 && out->contentLength < limited ? out->contentLength : limited;
            out->text += name + ": " + std::to_string(out->contentLength) + "\r\n";
            return;
        }
    }
    if (EqualsNoCase(name, "Cookie") && Value_Kind(value) == VALUE_STRING) out->cookie = true;
    out->text += name + ": " + text + "\r\n";
}

}  // namespace

HttpHeaderText HttpHeaders_FromMap(int32_t map, int64_t bodyLength) {
    HttpHeaderText out;
    out.contentLength = bodyLength;
    if (map < 0) return out;
    DsMutexGuard hold;
    CDS_Map* headers = DsMap_Find(map);
    if (headers == nullptr) return out;
    // Here -1 means no Content-Length entry seen yet, so AddLine does not take bodyLength for an
    // earlier entry's limit.
    out.contentLength = -1;
    headers->ForEach([&](CDS_MapEntry* entry) { AddLine(&out, &entry->key, &entry->value, bodyLength); });
    if (out.contentLength < 0) out.contentLength = bodyLength;
    return out;
}

void HttpHeaders_ParseToMap(const char* text, size_t length, int32_t map) {
    if (text == nullptr) return;
    DsMutexGuard hold;
    CDS_Map* headers = DsMap_Find(map);
    if (headers == nullptr) return;
    size_t start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
        const std::string line(text + start, end - start);
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) {
            // CDS_Map::AddValue keeps a present key's first value.
            headers->AddValue(line.substr(0, colon).c_str(), 0, line.substr(colon + 2).c_str());
        }
        // Steps over one line-end character; the LF of a CRLF pair then yields an empty line,
        // which has no ": " and is skipped.
        start = end + 1;
    }
}
