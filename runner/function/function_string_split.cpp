// Splitting, trimming and iteration over characters.
#include <algorithm>
#include <string>
#include <vector>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/internal_functions.h"
#include "code/method_call.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_string_handlers.h"
#include "function/function_string_support.h"
#include "function/function_string_text.h"
#include "support/utf8.h"

namespace {

// result := a one-element array holding a copy of value.
void SetSingleElementArray(RValue* result, const RValue* value) {
    RefDynamicArrayOfRValue* array = StringResult_SetNewArray(result, 1);
    if (array != nullptr) Value_Assign(Array_GetElementPtr(array, 0), value);
}

// result := a new array of the parts as strings, filled from the last element down so the
// array is sized once.
void SetPartsArray(RValue* result, const std::vector<std::string_view>& parts) {
    RefDynamicArrayOfRValue* array = StringResult_SetNewArray(result, static_cast<int64_t>(parts.size()));
    if (array == nullptr) return;
    for (size_t i = parts.size(); i-- > 0;) {
        RValue* element = Array_GetElementPtr(array, static_cast<int32_t>(i));
        StringResult_SetText(element, parts[i]);
    }
}

// The texts of a trim's array argument, or false after raising notStrings when an element
// is not a string (or the argument is no array).
bool TrimStrings(RValue* args, const char* notStrings, std::vector<std::string>* strings) {
    RefDynamicArrayOfRValue* array = Arg_GetArray(args, 1, false);
    if (array == nullptr) return false;
    for (int32_t i = 0; i < array->length; ++i) {
        const RValue* element = Array_GetElementPtr(array, i);
        if (element->kind != VALUE_STRING) {
            Runtime_Error("%s", notStrings);
            return false;
        }
        strings->emplace_back(element->str != nullptr && element->str->text != nullptr ? element->str->text
                                                                                       : "");
    }
    return true;
}

// The three trims: white space with one argument, the array's strings with two.
void TrimHandler(RValue* result, int argc, RValue* args, bool start, bool end, const char* wrongCount,
                 const char* notStrings) {
    if (args == nullptr || argc < 1 || argc > 2) {
        Runtime_Error("%s", wrongCount);
        return;
    }
    const std::string_view text = StringArg_Text(argc, args, 0);
    if (argc == 1) {
        StringResult_SetText(result, StringText_TrimSpace(text, start, end));
        return;
    }
    std::vector<std::string> strings;
    if (!TrimStrings(args, notStrings, &strings)) return;
    const std::vector<std::string_view> views(strings.begin(), strings.end());
    StringResult_SetText(result, StringText_TrimStrings(text, views, start, end));
}

// The two arguments of one callback call, released also when a script error passes through.
struct CallArguments {
    RValue values[2]{};
    CallArguments() {
        for (RValue& v : values) Value_InitUnset(&v);
    }
    ~CallArguments() {
        for (RValue& v : values) Value_Destroy(&v);
    }
    CallArguments(const CallArguments&) = delete;
    CallArguments& operator=(const CallArguments&) = delete;
};

}  // namespace

void F_StringTrimStart(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    TrimHandler(result, argc, args, true, false,
                "string_trim_start:: function expects either 1 or 2 arguments",
                "string_trim_start :: argument1 should be an array of strings");
}

void F_StringTrimEnd(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    TrimHandler(result, argc, args, false, true,
                "string_trim_end :: function expects either 1 or 2 arguments",
                "string_trim_end :: argument1 should be an array of strings");
}

void F_StringTrim(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    TrimHandler(result, argc, args, true, true, "string_trim :: function expects either 1 or 2 arguments",
                "string_trim :: argument1 should be an array of strings");
}

void F_StringSplit(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view text = StringArg_Text(argc, args, 0);
    const std::string_view delimiter = StringArg_Text(argc, args, 1);
    const bool removeEmpty = StringArg_Bool(argc, args, 2, false);
    const int32_t maxSplits = StringArg_Int(argc, args, 3, INT32_MAX);
    if (maxSplits <= 0 || delimiter.empty()) {
        if (args != nullptr && argc > 0) SetSingleElementArray(result, &args[0]);
        return;
    }
    std::vector<std::string_view> parts;
    StringText_Split(text, {delimiter}, removeEmpty, maxSplits, &parts);
    SetPartsArray(result, parts);
}

void F_StringSplitExt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view text = StringArg_Text(argc, args, 0);
    const RValue* arrayValue = StringArg_ArrayValue(argc, args, 1);
    if (arrayValue == nullptr) {
        StringResult_SetNewArray(result, 0);
        Runtime_Error("string_split_ext :: argument 1 is not an array");
        return;
    }
    const bool removeEmpty = StringArg_Bool(argc, args, 2, false);
    const int32_t maxSplits = StringArg_Int(argc, args, 3, INT32_MAX);
    if (maxSplits <= 0) {
        SetSingleElementArray(result, &args[0]);
        return;
    }
    // Copied: converting an element runs its toString, which may change the array.
    std::vector<std::string> delimiters;
    RefDynamicArrayOfRValue* array = arrayValue->arr;
    for (int32_t i = 0; array != nullptr && i < array->length; ++i)
        delimiters.emplace_back(Arg_GetString(Array_GetElementPtr(array, i), 0));
    const std::vector<std::string_view> views(delimiters.begin(), delimiters.end());
    std::vector<std::string_view> parts;
    StringText_Split(text, views, removeEmpty, maxSplits, &parts);
    SetPartsArray(result, parts);
}

void F_StringForeach(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    (void)result;
    // The text is copied: the callback may release or change what the argument refers to.
    const std::string text(StringArg_Text(argc, args, 0));
    if (args == nullptr || argc < 2) return;
    const RValue* callable = Arg_GetCallable(args, 1, self, other);
    if (callable == nullptr) return;
    // A number naming a function is called through its method, like a method value.
    LocalValue method;
    if (Value_Kind(callable) != VALUE_OBJECT) {
        if (!InternalFunctions_MakeMethod(&method.value, Value_AsInt32(callable))) return;
        callable = &method.value;
    }
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size();
         i += static_cast<size_t>(UTF8_CharLength(static_cast<uint8_t>(text[i]))))
        starts.push_back(i);
    starts.push_back(text.size());  // the end, so each character's bytes run to the next start
    const auto n = static_cast<int64_t>(starts.size() - 1);
    double start = StringArg_Real(argc, args, 2, 1);
    if (start > 0) start -= 1;
    const SequenceWindow w =
        StringText_Window(n, start, StringArg_Real(argc, args, 3, static_cast<double>(n)));
    for (int64_t k = 0; k < w.count; ++k) {
        const int64_t index = w.first + k * w.step;
        const size_t from = starts[static_cast<size_t>(index)];
        const size_t to = std::min(starts[static_cast<size_t>(index) + 1], text.size());
        CallArguments call;
        StringResult_SetText(&call.values[0], std::string_view(text).substr(from, to - from));
        Value_InitReal(&call.values[1], static_cast<double>(index + 1));
        LocalValue callResult;
        if (Callback_Invoke(self, other, &callResult.value, callable, 2, call.values) == 2) return;
    }
}
