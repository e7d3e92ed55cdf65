// Access by character position and searching.
#include <string>

#include "code/script_error.h"
#include "code/value.h"
#include "function/function_string_handlers.h"
#include "function/function_string_support.h"
#include "function/function_string_text.h"
#include "support/utf8.h"

// Counts characters, so "é" in UTF-8 gives 1 here and 2 in F_StringByteLength. Only the pointer is
// passed on, so the count relies on a NUL after the text: a view cut from a longer string would be
// counted past its end.
void F_StringLength(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view text = StringArg_Text(argc, args, 0);
    StringResult_SetReal(result, UTF8_Length(text.data()));
}

void F_StringByteLength(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    StringResult_SetReal(result, static_cast<double>(StringArg_Text(argc, args, 0).size()));
}

// The text sought is argument 0 and the text searched is argument 1, the reverse of
// F_StringStartsWith and F_StringEndsWith.
void F_StringPos(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view sub = StringArg_Text(argc, args, 0);
    const std::string_view text = StringArg_Text(argc, args, 1);
    StringResult_SetReal(result, static_cast<double>(StringText_Pos(sub, text)));
}

void F_StringPosExt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view sub = StringArg_Text(argc, args, 0);
    const std::string_view text = StringArg_Text(argc, args, 1);
    const int32_t start = StringArg_Int(argc, args, 2, 0);
    StringResult_SetReal(result, static_cast<double>(StringText_PosExt(sub, text, start)));
}

void F_StringLastPos(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view sub = StringArg_Text(argc, args, 0);
    const std::string_view text = StringArg_Text(argc, args, 1);
    StringResult_SetReal(result, static_cast<double>(StringText_LastPos(sub, text)));
}

void F_StringLastPosExt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view sub = StringArg_Text(argc, args, 0);
    const std::string_view text = StringArg_Text(argc, args, 1);
    const int32_t start = StringArg_Int(argc, args, 2, 0);
    StringResult_SetReal(result, static_cast<double>(StringText_LastPosExt(sub, text, start)));
}

void F_StringCount(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view sub = StringArg_Text(argc, args, 0);
    const std::string_view text = StringArg_Text(argc, args, 1);
    StringResult_SetReal(result, static_cast<double>(StringText_Count(sub, text)));
}

// Position and count are passed on exactly as the script gave them; unlike in the byte handlers,
// nothing is subtracted or clamped here, so StringText_Copy has to deal with every range.
void F_StringCopy(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view text = StringArg_Text(argc, args, 0);
    const int32_t index = StringArg_Int(argc, args, 1, 0);
    const int32_t count = StringArg_Int(argc, args, 2, 0);
    StringResult_SetText(result, StringText_Copy(text, index, count));
}

void F_StringCharAt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view text = StringArg_Text(argc, args, 0);
    StringResult_SetText(result, StringText_CharAt(text, StringArg_Int(argc, args, 1, 0)));
}

void F_StringOrdAt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view text = StringArg_Text(argc, args, 0);
    StringResult_SetReal(result,
                         static_cast<double>(StringText_OrdAt(text, StringArg_Int(argc, args, 1, 0))));
}

void F_StringByteAt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view text = StringArg_Text(argc, args, 0);
    // Script positions start at 1. Widening to 64 bits before the subtraction keeps the lowest
    // 32-bit position from overflowing.
    const int64_t index = static_cast<int64_t>(StringArg_Int(argc, args, 1, 0)) - 1;
    // An empty text has no byte: 0.
    if (text.empty()) {
        StringResult_SetReal(result, 0);
        return;
    }
    // Positions outside the text are clamped to its ends: in "abc", position 0 reads 'a' and
    // position 9 reads 'c'. The empty case must be gone by now, since size() - 1 would wrap
    // around.
    const int64_t at = index < 0 ? 0 : (index >= static_cast<int64_t>(text.size()) ? text.size() - 1 : index);
    // The cast to unsigned keeps bytes from 128 up positive where char is signed: 0xE9 gives 233,
    // not -23.
    StringResult_SetReal(result, static_cast<uint8_t>(text[static_cast<size_t>(at)]));
}

// Edits a private copy, so the argument's own text stays as it was.
void F_StringSetByteAt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    std::string copy(StringArg_Text(argc, args, 0));
    const int64_t index = static_cast<int64_t>(StringArg_Int(argc, args, 1, 0)) - 1;
    const int32_t byte = StringArg_Int(argc, args, 2, 0);
    // Out of range is an error here, not clamped as in F_StringByteAt. An empty text has no valid
    // position, so it always ends here.
    if (index < 0 || index >= static_cast<int64_t>(copy.size())) {
        // Filled before the error is raised, so the result already holds the unchanged text
        // whether or not Runtime_Error returns.
        StringResult_SetText(result, copy);
        Runtime_Error("string_set_byte_at : index beyond end of string");
        return;
    }
    // Only the low eight bits are kept: 321 stores 65, which is 'A', and -1 stores 255.
    copy[static_cast<size_t>(index)] = static_cast<char>(byte & 0xFF);
    // Stored up to its first NUL: a byte set to 0 cuts the string there.
    StringResult_SetText(result, std::string_view(copy.c_str()));
}

void F_StringDelete(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view text = StringArg_Text(argc, args, 0);
    const int32_t index = StringArg_Int(argc, args, 1, 0);
    const int32_t count = StringArg_Int(argc, args, 2, 0);
    StringResult_SetText(result, StringText_Delete(text, index, count));
}

void F_StringInsert(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view sub = StringArg_Text(argc, args, 0);
    const std::string_view text = StringArg_Text(argc, args, 1);
    StringResult_SetText(result, StringText_Insert(sub, text, StringArg_Int(argc, args, 2, 0)));
}

void F_StringStartsWith(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view text = StringArg_Text(argc, args, 0);
    const std::string_view prefix = StringArg_Text(argc, args, 1);
    // substr shortens the count to what the text has, so a prefix longer than the text compares
    // unequal without a length test. An empty prefix gives true.
    StringResult_SetBool(result, text.substr(0, prefix.size()) == prefix);
}

void F_StringEndsWith(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string_view text = StringArg_Text(argc, args, 0);
    const std::string_view suffix = StringArg_Text(argc, args, 1);
    // The length test must come first: with a longer suffix the subtraction would wrap and substr
    // would throw. For "sprite.png" and ".png" the comparison starts at 10 - 4 = 6. An empty
    // suffix compares two empty views and gives true.
    StringResult_SetBool(result,
                         suffix.size() <= text.size() && text.substr(text.size() - suffix.size()) == suffix);
}
