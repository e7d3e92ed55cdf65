// Fuzz target for response header blocks: arbitrary bytes parsed into a map as the raw
// header block a server sent. Every entry must be a text key with a text value, no key may
// hold a line break or the ": " that ends it, no value a line break; parsing the same block
// into a second map gives the same entries, and again into the first changes nothing (the
// first value of a key wins). Any broken
// invariant ends the run (abort). The libFuzzer build is made by hand; the replay test in
// tests/networking runs HttpHeadersFuzz_Run over the seed corpus in fuzz/corpus/http_headers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "code/value.h"
#include "fuzz_support.h"
#include "networking/http_headers.h"
#include "support/ds_common.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"

namespace http_headers_fuzz {

// Paths of HttpHeadersFuzz_Run that an input reached.
enum HttpHeadersFuzzPath : unsigned {
    kHttpHeadersFuzzEntries = 1,  // at least one entry was made
    kHttpHeadersFuzzNone = 2,     // the block held no "key: value" line
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

std::map<std::string, std::string> Entries(int32_t index) {
    std::map<std::string, std::string> out;
    DsMutexGuard hold;
    DsMap_Find(index)->ForEach([&](CDS_MapEntry* entry) {
        Require(Value_Kind(&entry->key) == VALUE_STRING && Value_Kind(&entry->value) == VALUE_STRING);
        out[entry->key.str->text] = entry->value.str->text;
    });
    return out;
}

}  // namespace

// Parses the input as a header block twice; returns the HttpHeadersFuzzPath bits reached.
unsigned HttpHeadersFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const int32_t first = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    const int32_t second = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    HttpHeaders_ParseToMap(text, size, first);
    HttpHeaders_ParseToMap(text, size, second);
    const std::map<std::string, std::string> entries = Entries(first);
    Require(entries == Entries(second));
    for (const auto& [key, value] : entries) {
        Require(key.find_first_of("\r\n") == std::string::npos && key.find(": ") == std::string::npos);
        Require(value.find_first_of("\r\n") == std::string::npos);
    }
    const size_t lines = entries.size();
    // Parsing into a map that already holds the entries keeps every first value.
    HttpHeaders_ParseToMap(text, size, first);
    Require(Entries(first) == entries);
    DsMap_DestroyIndex(first);
    DsMap_DestroyIndex(second);
    return lines == 0 ? kHttpHeadersFuzzNone : kHttpHeadersFuzzEntries;
}

#ifndef HTTP_HEADERS_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { HttpHeadersFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace http_headers_fuzz
