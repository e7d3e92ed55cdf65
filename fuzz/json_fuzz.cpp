// Fuzz target for the JSON conversions. The bytes are one text (cut at the first NUL). It is
// decoded into a ds_map as json_decode does, encoded again, and that text decoded and encoded
// once more: both encodings must describe the same JSON value (the conversions keep what
// they read, markers included). When the text is JSON it is also parsed into engine values
// as json_parse does and written back twice with the same check. Any difference ends the run
// (abort). The libFuzzer build is made by hand (clang -fsanitize=fuzzer,address with
// runner_core); the replay test in tests/function runs JsonFuzz_Run over fuzz/corpus/json.
#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "code/value.h"
#include "function/function_json.h"
#include "fuzz_support.h"
#include "support/ds_registry.h"
#include "support/json_convert.h"

namespace json_fuzz {

// Paths of JsonFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum JsonFuzzPath : unsigned {
    kJsonFuzzObject = 1,   // the text was a JSON object
    kJsonFuzzWrapped = 2,  // the text was kept under "default"
    kJsonFuzzValue = 4,    // the text was JSON and went through engine values
    kJsonFuzzMarker = 8,   // a marker text came out of the conversion
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// The JSON value of a text made by the conversions (which is always JSON).
json_object* Reparse(const std::string& text) {
    json_object* json = nullptr;
    Require(Json_ParseWhole(text.c_str(), text.size(), &json));
    return json;
}

// Decodes text into a map and gives the map's JSON text (the map is destroyed again).
std::string DecodeEncode(const char* text, bool* wrapped) {
    const int32_t index = JsonFunctions_Decode(text);
    Require(index >= 0);
    std::string out;
    Require(Json_MapToText(index, false, &out));
    if (wrapped != nullptr) {
        json_object* json = Reparse(out);
        *wrapped =
            json_object_object_length(json) == 1 && json_object_object_get_ex(json, "default", nullptr);
        json_object_put(json);
    }
    DsMap_DestroyIndex(index);
    return out;
}

// Parses JSON into a value and writes it back as text.
std::string ParseStringify(json_object* json) {
    LocalValue value;
    Json_ToValue(json, &value.value);
    json_object* back = Json_FromValue(&value.value);
    std::string text = Json_ToText(back, false);
    json_object_put(back);
    return text;
}

// True when a and b are the same JSON value; numbers compare by value whether written as
// integers or doubles (an integer kept in a real is written back as a double).
bool SameJson(json_object* a, json_object* b) {
    const json_type ta = json_object_get_type(a);
    const json_type tb = json_object_get_type(b);
    const bool numbers =
        (ta == json_type_int || ta == json_type_double) && (tb == json_type_int || tb == json_type_double);
    if (numbers) {
        if (ta == json_type_int && tb == json_type_int)
            return json_object_get_int64(a) == json_object_get_int64(b);
        return json_object_get_double(a) == json_object_get_double(b);
    }
    if (ta != tb) return false;
    switch (ta) {
        case json_type_object: {
            if (json_object_object_length(a) != json_object_object_length(b)) return false;
            json_object_object_foreach(a, key, value) {
                json_object* other = nullptr;
                if (!json_object_object_get_ex(b, key, &other) || !SameJson(value, other)) return false;
            }
            return true;
        }
        case json_type_array: {
            const size_t n = json_object_array_length(a);
            if (n != json_object_array_length(b)) return false;
            for (size_t i = 0; i < n; ++i) {
                if (!SameJson(json_object_array_get_idx(a, i), json_object_array_get_idx(b, i))) return false;
            }
            return true;
        }
        default:
            return json_object_equal(a, b) != 0;
    }
}

void RequireSameJson(const std::string& a, const std::string& b) {
    json_object* x = Reparse(a);
    json_object* y = Reparse(b);
    Require(SameJson(x, y));
    json_object_put(x);
    json_object_put(y);
}

}  // namespace

unsigned JsonFuzz_Run(const uint8_t* data, size_t size) {
    FuzzSupport_AfterRun();  // what earlier runs made is freed every few hundred runs
    const std::string text(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    unsigned reached = 0;
    bool wrapped = false;
    const std::string first = DecodeEncode(text.c_str(), &wrapped);
    reached |= wrapped ? kJsonFuzzWrapped : kJsonFuzzObject;
    RequireSameJson(first, DecodeEncode(first.c_str(), nullptr));
    if (first.find("$$\"") != std::string::npos || first.find("$i64$") != std::string::npos)
        reached |= kJsonFuzzMarker;
    json_object* json = nullptr;
    if (Json_ParseWhole(text.c_str(), text.size(), &json)) {
        const std::string once = ParseStringify(json);
        json_object_put(json);
        json_object* again = Reparse(once);
        RequireSameJson(once, ParseStringify(again));
        json_object_put(again);
        reached |= kJsonFuzzValue;
    }
    return reached;
}

#ifndef JSON_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { JsonFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace json_fuzz
