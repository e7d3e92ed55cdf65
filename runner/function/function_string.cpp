/*
 * Binds the script names of the string built-ins to their handlers and hands the whole table to
 * the function registry in one call. Each row carries the name, the handler and the argument
 * count, where -1 stands for no fixed count, as for string, which takes a format and its values.
 * The placeholder substitution is also offered here to C++ callers.
 */
#include "function/function_string.h"

#include "function/function_registry.h"
#include "function/function_string_handlers.h"
#include "function/function_string_text.h"

namespace {

// The registration order is the table index compiled code calls: never reorder.
constexpr BuiltinRow kStringBuiltins[] = {
    {"string", F_String, -1},
    {"string_format", F_StringFormat, 3},
    {"string_length", F_StringLength, 1},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_pos_ext", F_StringPosExt, 3},
    {"string_last_pos", F_StringLastPos, 2},
    {"string_last_pos_ext", F_StringLastPosExt, 3},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_ord_at", F_StringOrdAt, 2},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
    {"string_hash_to_newline", F_StringHashToNewline, 1},
    {"string_ext", F_StringExt, 2},
    {"string_trim_start", F_StringTrimStart, 1},
    {"string_trim_end", F_StringTrimEnd, 1},
    {"string_trim", F_StringTrim, 1},
    {"string_starts_with", F_StringStartsWith, 2},
    {"string_ends_with", F_StringEndsWith, 2},
    {"string_split", F_StringSplit, -1},
    {"string_split_ext", F_StringSplitExt, -1},
    {"string_join", F_StringJoin, -1},
    {"string_join_ext", F_StringJoinExt, -1},
    {"string_concat", F_StringConcat, -1},
    {"string_concat_ext", F_StringConcatExt, -1},
    {"string_foreach", F_StringForeach, -1},
};

}  // namespace

// The rows go in as one block, so where this call stands among the other groups' registrations
// matters as much as the row order: moving it shifts the index of the string rows.
void StringFunctions_Register() {
    Function_AddRows(kStringBuiltins);
}

// With values "a" and "b", the format "{0}-{1}" gives "a-b". The returned string owns its
// characters, so it outlives the buffers behind the views.
std::string String_SubstitutePlaceholders(std::string_view format,
                                          const std::vector<std::string_view>& values) {
    return StringText_Substitute(format, values);
}
