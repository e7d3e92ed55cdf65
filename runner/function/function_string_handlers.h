// The handlers of the string built-ins (BuiltinHandler form), one per built-in, shared
// between their sources and the registration table. Main thread only.
#pragma once

struct QBObjectBase;
struct RValue;

#define STRING_HANDLER(name) \
    void name(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args)

// Conversion, formatting and building (function_string_build.cpp).
STRING_HANDLER(F_String);
STRING_HANDLER(F_StringFormat);
STRING_HANDLER(F_StringLower);
STRING_HANDLER(F_StringUpper);
STRING_HANDLER(F_StringRepeat);
STRING_HANDLER(F_StringLetters);
STRING_HANDLER(F_StringDigits);
STRING_HANDLER(F_StringLettersDigits);
STRING_HANDLER(F_StringReplace);
STRING_HANDLER(F_StringReplaceAll);
STRING_HANDLER(F_StringHashToNewline);
STRING_HANDLER(F_StringExt);
STRING_HANDLER(F_StringJoin);
STRING_HANDLER(F_StringJoinExt);
STRING_HANDLER(F_StringConcat);
STRING_HANDLER(F_StringConcatExt);

// Access by position and searching (function_string_access.cpp).
STRING_HANDLER(F_StringLength);
STRING_HANDLER(F_StringByteLength);
STRING_HANDLER(F_StringPos);
STRING_HANDLER(F_StringPosExt);
STRING_HANDLER(F_StringLastPos);
STRING_HANDLER(F_StringLastPosExt);
STRING_HANDLER(F_StringCopy);
STRING_HANDLER(F_StringCharAt);
STRING_HANDLER(F_StringOrdAt);
STRING_HANDLER(F_StringByteAt);
STRING_HANDLER(F_StringSetByteAt);
STRING_HANDLER(F_StringDelete);
STRING_HANDLER(F_StringInsert);
STRING_HANDLER(F_StringCount);
STRING_HANDLER(F_StringStartsWith);
STRING_HANDLER(F_StringEndsWith);

// Splitting, trimming and iteration (function_string_split.cpp).
STRING_HANDLER(F_StringTrimStart);
STRING_HANDLER(F_StringTrimEnd);
STRING_HANDLER(F_StringTrim);
STRING_HANDLER(F_StringSplit);
STRING_HANDLER(F_StringSplitExt);
STRING_HANDLER(F_StringForeach);

#undef STRING_HANDLER
