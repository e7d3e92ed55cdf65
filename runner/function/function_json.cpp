#include "function/function_json.h"

#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "code/script_error.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "function/function_registry.h"
#include "support/ds_common.h"
#include "support/json_convert.h"

namespace {

struct JsonRelease {
    void operator()(json_object* object) const { json_object_put(object); }
};
using JsonPtr = std::unique_ptr<json_object, JsonRelease>;

}  // namespace

// A new map holding value (taken over) under the key "default".
static int32_t MapWithDefault(json_object* value) {
    JsonPtr root(json_object_new_object());
    json_object_object_add(root.get(), "default", value);
    return Json_ToMap(root.get());
}

// A new map holding text as a string under "default". The object is built directly rather
// than by pasting the text between quotes into JSON, so quotes in it cannot add members.
static int32_t MapWithDefaultText(const std::string& text) {
    return MapWithDefault(json_object_new_string_len(text.data(), static_cast<int>(text.size())));
}

int32_t JsonFunctions_Decode(const char* text) {
    if (text == nullptr) return -1;
    size_t begin = std::strncmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    const size_t length = std::strlen(text);
    size_t end = length;
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    const std::string_view body(text + begin, end - begin);
    const bool isObject = !body.empty() && body.front() == '{' && body.back() == '}';
    const bool isArray = !body.empty() && body.front() == '[' && body.back() == ']';
    if (!isObject && !isArray) return MapWithDefaultText(std::string(body));
    // Parsed in place: the white space after the body is all the parser may find there, so
    // the text need not be copied to cut it off.
    json_object* json = nullptr;
    Json_ParseWhole(text + begin, length - begin, &json);
    JsonPtr parsed(json);
    if (isObject && json_object_is_type(parsed.get(), json_type_object)) return Json_ToMap(parsed.get());
    if (isArray && json_object_is_type(parsed.get(), json_type_array))
        return MapWithDefault(parsed.release());
    // Not JSON after all: the text is kept (an array text as it stood in its wrapping).
    return MapWithDefaultText(isArray ? "{ \"default\" : " + std::string(body) + " }" : std::string(body));
}

// The text "%.2f" makes of a number, sized to the number.
static std::string TwoDecimals(double real) {
    const int length = std::snprintf(nullptr, 0, "%.2f", real);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.2f", real);
    text.resize(static_cast<size_t>(length));
    return text;
}

#define JSON_BUILTIN(name)                                                            \
    static void name([[maybe_unused]] RValue* result, [[maybe_unused]] QBObjectBase*, \
                     [[maybe_unused]] QBObjectBase*, [[maybe_unused]] int argc,       \
                     [[maybe_unused]] RValue* args)

JSON_BUILTIN(F_JsonDecode) {
    Value_SetReal(result, -1.0);
    if (argc < 1) return;
    if (Value_Kind(&args[0]) == VALUE_STRING) {
        const CountedString* record = args[0].str;
        if (record == nullptr || record->text == nullptr) return;
        Value_SetReal(result, JsonFunctions_Decode(record->text));
        return;
    }
    Value_SetReal(result, MapWithDefaultText(TwoDecimals(Value_GetReal(&args[0]))));
}

// Argument i as a truth value; false when the call gave fewer arguments.
static bool PrettyArg(int argc, RValue* args, int i) {
    return i < argc && Value_GetBool(&args[i]);
}

JSON_BUILTIN(F_JsonEncode) {
    std::string text;
    const int32_t index = argc >= 1 ? Value_GetInt32(&args[0]) : -1;
    if (index >= 0) Json_MapToText(index, PrettyArg(argc, args, 1), &text);
    Value_SetString(result, text.c_str());
}

JSON_BUILTIN(F_JsonStringify) {
    if (argc < 1) {
        Runtime_ErrorText("json_stringify expects a parameter");
        return;
    }
    Value_SetString(result, Json_ValueToText(&args[0], PrettyArg(argc, args, 1)).c_str());
}

JSON_BUILTIN(F_JsonParse) {
    if (argc < 1 || Value_Kind(&args[0]) != VALUE_STRING) {
        Runtime_ErrorText("json_parse : expects a string argument");
        return;
    }
    const CountedString* record = args[0].str;
    if (record == nullptr || record->text == nullptr) return;  // undefined
    json_object* parsed = nullptr;
    if (!Json_ParseWhole(record->text, std::strlen(record->text), &parsed)) {
        Runtime_ErrorText("JSON parse error");
        return;
    }
    JsonPtr json(parsed);
    Json_ToValue(json.get(), result);
}

void JsonFunctions_Register() {
    Function_Add("json_encode", F_JsonEncode, -1);
    Function_Add("json_decode", F_JsonDecode, 1);
    Function_Add("json_stringify", F_JsonStringify, -1);
    Function_Add("json_parse", F_JsonParse, 1);
}
