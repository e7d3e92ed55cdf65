// Conversion, formatting, case, filters, replacing, joining and concatenating.
#include <string>
#include <vector>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_text.h"
#include "function/function_string.h"
#include "function/function_string_handlers.h"
#include "function/function_string_support.h"
#include "function/function_string_text.h"

namespace {

// Widest total and decimals string_format prints: far beyond the digits a double has, and
// small enough that no request can ask for an unbounded amount of memory.
constexpr int32_t kMaxFormatPlaces = 65535;

// The text of element index of array (Arg_GetString rules), copied: converting a struct
// element runs its toString, which may change the array and free the element's text.
std::string ElementText(RefDynamicArrayOfRValue* array, int32_t index) {
    // The element pointer is passed as a one-entry argument list, hence index 0 whatever the
    // element's place in the array.
    return std::string(Arg_GetString(Array_GetElementPtr(array, index), 0));
}

// The texts of the window's elements, joined with delimiter between them. The length is
// checked before every element, since a conversion may shrink the array.
std::string JoinWindow(const RValue* arrayValue, int argc, RValue* args, int startArg,
                       std::string_view delimiter) {
    RefDynamicArrayOfRValue* array = arrayValue->arr;
    // An array value with no record counts as length 0, which gives an empty window and an empty
    // result.
    const int64_t n = array != nullptr ? array->length : 0;
    const double start = StringArg_Real(argc, args, startArg, 0);
    const double length = StringArg_Real(argc, args, startArg + 1, static_cast<double>(n));
    // A negative start counts from the end and a negative length walks backwards. With n = 5,
    // start = -2 and length = -3, first becomes 3, count 3 and step -1, so elements 3, 2 and 1 are
    // joined in that order.
    const SequenceWindow w = StringText_Window(n, start, length);
    std::string out;
    for (int64_t k = 0; k < w.count; ++k) {
        const int64_t index = w.first + k * w.step;
        // n was read before the loop, so the index is tested against the current length. The test
        // comes before the delimiter is added, so stopping early leaves no delimiter dangling at
        // the end.
        if (array == nullptr || index < 0 || index >= array->length) break;
        // k is the position within the window, not the array index, so the delimiter also falls
        // correctly when the walk runs backwards.
        if (k > 0) out.append(delimiter);
        out.append(ElementText(array, static_cast<int32_t>(index)));
    }
    return out;
}

// The texts of arguments from..argc - 1, copied.
std::vector<std::string> ArgumentTexts(int argc, RValue* args, int from) {
    std::vector<std::string> texts;
    // Each text becomes an owned string before the next argument is converted. Argument i lands at
    // texts[i - from], which makes argument 1 placeholder {0} when from is 1.
    for (int i = from; i < argc; ++i) texts.emplace_back(StringArg_Text(argc, args, i));
    return texts;
}

// Placeholder substitution over owned texts.
std::string Substitute(std::string_view format, const std::vector<std::string>& texts) {
    // The views point into texts, which must stay unchanged until the substitution has returned.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    return String_SubstitutePlaceholders(format, views);
}

}  // namespace

void F_String(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (args == nullptr || argc <= 0) {
        StringResult_SetText(result, {});
        return;
    }
    // Only a string in first place acts as a format. With any other kind, or with a single
    // argument, argument 0 alone is converted and the rest are ignored.
    if (argc >= 2 && args[0].kind == VALUE_STRING) {
        // Copied because converting the later arguments can run a toString that frees the format's
        // text.
        const std::string format(StringArg_Text(argc, args, 0));
        StringResult_SetText(result, Substitute(format, ArgumentTexts(argc, args, 1)));
        return;
    }
    TextBuffer text;
    TextBuffer_AppendValue(&text, &args[0]);
    // The view refers to the buffer's own memory, so the buffer may be freed only after the text
    // has been copied into result.
    StringResult_SetText(
        result, std::string_view(text.text != nullptr ? text.text : "", static_cast<size_t>(text.length)));
    TextBuffer_Free(&text);
}

void F_StringFormat(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // A string is handed back as it is; total and decimals are not read.
    if (args != nullptr && argc > 0 && args[0].kind == VALUE_STRING) {
        Value_Set(result, &args[0]);
        return;
    }
    const double value = StringArg_Real(argc, args, 0, 0);
    const int32_t total = StringArg_Int(argc, args, 1, 0);
    const int32_t decimals = StringArg_Int(argc, args, 2, 0);
    // The field width is total plus decimals, plus one for the point when decimals is above 0. For
    // 3.14159 with total 5 and decimals 2 the width is 8, so "3.14" gets four leading spaces.
    StringResult_SetText(result, StringText_FormatFixed(value, total, decimals, kMaxFormatPlaces));
}

void F_StringLower(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // The result can differ from the argument in byte length, since a mapped character is encoded
    // anew.
    StringResult_SetText(result, StringText_ChangeCase(StringArg_Text(argc, args, 0), false));
}

void F_StringUpper(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    StringResult_SetText(result, StringText_ChangeCase(StringArg_Text(argc, args, 0), true));
}

void F_StringRepeat(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view text = StringArg_Text(argc, args, 0);
    const int32_t count = StringArg_Int(argc, args, 1, 0);
    std::string out;
    // The limit is tested by division before memory is reserved: a 3-byte text may be repeated
    // 715827882 times, and once more fails. A count of 0 or less, or a missing one, gives an empty
    // string.
    if (!StringText_Repeat(text, count, STRING_MAX_BYTES, &out)) {
        Runtime_Error("string_repeat :: result would be longer than %zu bytes", STRING_MAX_BYTES);
        return;
    }
    StringResult_SetText(result, out);
}

void F_StringLetters(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // Only ASCII letters count, so an accented letter is dropped along with digits and
    // punctuation.
    StringResult_SetText(result, StringText_Filter(StringArg_Text(argc, args, 0), STRING_FILTER_LETTERS));
}

void F_StringDigits(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    StringResult_SetText(result, StringText_Filter(StringArg_Text(argc, args, 0), STRING_FILTER_DIGITS));
}

void F_StringLettersDigits(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    StringResult_SetText(result,
                         StringText_Filter(StringArg_Text(argc, args, 0), STRING_FILTER_LETTERS_DIGITS));
}

// string_replace and string_replace_all.
static void ReplaceHandler(RValue* result, int argc, RValue* args, bool all) {
    const std::string_view text = StringArg_Text(argc, args, 0);
    const std::string_view sub = StringArg_Text(argc, args, 1);
    const std::string_view rep = StringArg_Text(argc, args, 2);
    // Matches are taken left to right and the inserted text is not searched again: replacing all
    // "aa" in "aaa" with "b" gives "ba". An empty sub returns the text unchanged.
    const std::string out = StringText_Replace(text, sub, rep, all);
    if (out.size() > STRING_MAX_BYTES) {
        // Two built-ins share this body, so the message takes its name from the one being run.
        Runtime_Error("%s :: result would be longer than %zu bytes", CurrentBuiltinName, STRING_MAX_BYTES);
        return;
    }
    StringResult_SetText(result, out);
}

void F_StringReplace(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    ReplaceHandler(result, argc, args, false);
}

void F_StringReplaceAll(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    ReplaceHandler(result, argc, args, true);
}

void F_StringHashToNewline(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // An escaped \# becomes a plain #, and a bare # becomes carriage return plus line feed: a#b\#c
    // gives a, the line break, then b#c.
    StringResult_SetText(result, StringText_HashToNewline(StringArg_Text(argc, args, 0)));
}

void F_StringExt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // The format is not converted: a number here raises the error instead of being read as text.
    if (args == nullptr || argc < 1 || Value_Kind(&args[0]) != VALUE_STRING) {
        Runtime_Error("string_ext :: argument 0 is not a string");
        return;
    }
    const RValue* arrayValue = StringArg_ArrayValue(argc, args, 1);
    if (arrayValue == nullptr) {
        Runtime_Error("string_ext :: argument 1 is not an array");
        return;
    }
    const std::string format(StringArg_Text(argc, args, 0));
    std::vector<std::string> texts;
    RefDynamicArrayOfRValue* array = arrayValue->arr;
    // The length is read again on each pass because ElementText can run script code that resizes
    // the array.
    for (int32_t i = 0; array != nullptr && i < array->length; ++i) texts.push_back(ElementText(array, i));
    StringResult_SetText(result, Substitute(format, texts));
}

void F_StringJoin(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (args == nullptr || argc < 2) {
        StringResult_SetText(result, {});
        return;
    }
    // Owned, since it is used again after each later argument's conversion.
    const std::string delimiter(StringArg_Text(argc, args, 0));
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) out.append(delimiter);
        out.append(StringArg_Text(argc, args, i));
    }
    StringResult_SetText(result, out);
}

void F_StringJoinExt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (args == nullptr || argc < 2) {
        StringResult_SetText(result, {});
        return;
    }
    const RValue* arrayValue = StringArg_ArrayValue(argc, args, 1);
    if (arrayValue == nullptr) {
        Runtime_Error("string_build_ext :: argument 1 is not an array");
        return;
    }
    const std::string delimiter(StringArg_Text(argc, args, 0));
    // Arguments 2 and 3 are the window's start and length; when missing, the whole array is
    // joined.
    StringResult_SetText(result, JoinWindow(arrayValue, argc, args, 2, delimiter));
}

void F_StringConcat(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // No arguments is an error here, whereas F_StringJoin answers an empty string when it has
    // nothing to join.
    if (args == nullptr || argc < 1) {
        Runtime_Error("string_contact :: needs at least 1 argument to operate on");
        return;
    }
    std::string out;
    for (int i = 0; i < argc; ++i) out.append(StringArg_Text(argc, args, i));
    StringResult_SetText(result, out);
}

void F_StringConcatExt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // Also null when args is null or argc is 0, so no separate count check is needed.
    const RValue* arrayValue = StringArg_ArrayValue(argc, args, 0);
    if (arrayValue == nullptr) {
        Runtime_Error("string_build_ext :: argument 0 is not an array");
        return;
    }
    // The window arguments sit at 1 and 2, one place earlier than in F_StringJoinExt, as there is
    // no delimiter argument.
    StringResult_SetText(result, JoinWindow(arrayValue, argc, args, 1, {}));
}
