/*
 * Answers queries about package options. The stored value stays Base64 and is decoded anew at each
 * query by DecodeOption; DecodeOptionValue then turns the text into a bool, real or string by the
 * option's kind, while Extension_GetOptionReal and Extension_GetOptionText work on the decoded
 * text directly. A missing package or option is an ordinary result here, answered with undefined,
 * -1, 0 or an empty text.
 */
#include "extension/extension_options.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "code/array.h"
#include "code/struct.h"
#include "code/value.h"
#include "extension/extension_package.h"
#include "support/base64.h"

// Flags of the members of an options struct.
constexpr uint32_t kOptionMemberFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// The option's Base64 value decoded as text.
static std::string DecodeOption(const CExtensionOption& option) {
    const size_t length = option.value.size();
    // Keeps the buffer size below within the int passed to base64_decode. A longer value reads as
    // an empty text.
    if (length > static_cast<size_t>(INT32_MAX) / 3) return std::string();
    // Four Base64 characters carry three bytes: 8 characters decode to at most 6 bytes, and the
    // buffer gets 10.
    std::vector<unsigned char> buffer(length * 3 / 4 + 4);
    const int decoded =
        base64_decode(option.value.c_str(), static_cast<int>(buffer.size()), buffer.data(), true);
    // The text ends at its first zero byte, as the C text it is read as.
    return std::string(
        reinterpret_cast<const char*>(buffer.data()),
        Text_BoundedLength(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(decoded)));
}

// out := the option's decoded value (old content released).
static void DecodeOptionValue(const CExtensionOption& option, RValue* out) {
    const std::string text = DecodeOption(option);
    switch (option.kind) {
        case CExtensionOption::KIND_BOOL:
            // The comparison is exact, so "true" and "1" both give false.
            Value_SetBool(out, text == "True");
            break;
        case CExtensionOption::KIND_NUMBER:
            // Trailing text is ignored: "12px" gives 12, and a text that starts with no number
            // gives 0.
            Value_SetReal(out, std::strtod(text.c_str(), nullptr));
            break;
        case CExtensionOption::KIND_TEXT:
            Value_SetString(out, text.c_str());
            break;
        default:
            Value_SetUndefined(out);
            break;
    }
}

int32_t Extension_GetOptionCount(int32_t packageIndex) {
    const CExtensionPackage* package = Extension_GetPackage(packageIndex);
    return package != nullptr ? static_cast<int32_t>(package->options.size()) : -1;
}

void Extension_GetOptionNames(int32_t packageIndex, RValue* out) {
    const CExtensionPackage* package = Extension_GetPackage(packageIndex);
    if (package == nullptr) return Value_SetUndefined(out);
    RefDynamicArrayOfRValue* array = Array_Create();
    // The old content must be released before the fields are overwritten, or its reference would
    // be lost.
    Value_Destroy(out);
    out->arr = array;
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    const int32_t count = static_cast<int32_t>(package->options.size());
    // With no options, or when growing fails, out keeps the array as created.
    if (count == 0 || !Array_Grow(array, count)) return;
    for (int32_t i = 0; i < count; ++i)
        Value_SetString(Array_GetElementPtr(array, i), package->options[static_cast<size_t>(i)].name.c_str());
}

void Extension_GetOptions(int32_t packageIndex, RValue* out) {
    const CExtensionPackage* package = Extension_GetPackage(packageIndex);
    if (package == nullptr) return Value_SetUndefined(out);
    Struct_Create(out);
    Object_InitPlainStruct(out);
    for (const CExtensionOption& option : package->options) {
        LocalValue value;
        DecodeOptionValue(option, &value.value);
        out->obj->AddValue(option.name.c_str(), &value.value, kOptionMemberFlags);
    }
}

void Extension_GetOptionValueByIndex(int32_t packageIndex, const char* name, RValue* out) {
    const CExtensionPackage* package = Extension_GetPackage(packageIndex);
    const CExtensionOption* option = package != nullptr ? package->FindOption(name) : nullptr;
    if (option == nullptr) return Value_SetUndefined(out);
    DecodeOptionValue(*option, out);
}

void Extension_GetOptionValue(const char* extensionName, const char* optionName, RValue* out) {
    // An unknown extension name becomes index -1, which ends as undefined.
    Extension_GetOptionValueByIndex(Extension_FindByName(extensionName), optionName, out);
}

// The option of the package called extensionName, or null.
static const CExtensionOption* FindOption(const char* extensionName, const char* optionName) {
    const CExtensionPackage* package = Extension_GetPackage(Extension_FindByName(extensionName));
    return package != nullptr ? package->FindOption(optionName) : nullptr;
}

double Extension_GetOptionReal(const char* extensionName, const char* optionName) {
    const CExtensionOption* option = FindOption(extensionName, optionName);
    if (option == nullptr) return 0.0;
    const std::string text = DecodeOption(*option);
    // Handled apart because strtod would read "True" as 0.
    if (option->kind == CExtensionOption::KIND_BOOL) return text == "True" ? 1.0 : 0.0;
    return std::strtod(text.c_str(), nullptr);
}

const char* Extension_GetOptionText(const char* extensionName, const char* optionName) {
    // Outlives the call, so the returned pointer stays good; each thread has its own text.
    thread_local std::string text;
    const CExtensionOption* option = FindOption(extensionName, optionName);
    text = option != nullptr ? DecodeOption(*option) : std::string();
    return text.c_str();
}
