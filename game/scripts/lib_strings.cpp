// Script asset lib_strings: zero padding, sub-text test, title case.
#include "qvl.h"

RValue* qvl_GlobalScript_lib_strings(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_strings", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::string_fill_zero, qvl_Script_string_fill_zero);
    BindMethod(gv::string_contains, qvl_Script_string_contains);
    BindMethod(gv::string_title, qvl_Script_string_title);
    return result;
}

// string_fill_zero(value, width, left = true): string(value) padded with "0" to width.
RValue* qvl_Script_string_fill_zero(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_string_fill_zero", self, other, result, argc, args, 3);
    f.line(1);
    Default(f, 2, true);
    f.line(2);
    Local text, zeros(""), zero("0"), i(0), length, missing;
    Builtin(f, bi::string, &text.v, f.arg(0));
    f.line(3);
    for (;; Value_Increment(&i.v)) {
        Builtin(f, bi::string_length, &length.v, text);
        Sub(missing, f.arg(1), length);
        if (!Value_Less(&i.v, &missing.v)) break;
        Add(zeros, zeros, zero);
    }
    f.line(4);
    if (Value_AsBool(&f.arg(2))) return Return(f, Add(text, zeros, text));
    return Return(f, Add(text, text, zeros));
}

// string_contains(text, sub): true when sub occurs in text (string_pos takes sub first).
RValue* qvl_Script_string_contains(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_string_contains", self, other, result, argc, args, 2);
    Local position;
    f.line(1);
    Builtin(f, bi::string_pos, &position.v, f.arg(1), f.arg(0));
    Value_SetBool(result, Value_GreaterInt(&position.v, 0));
    return result;
}

// string_title(text): the first letter after the marker " " upper-cased; the marker is
// emptied by the letter it upper-cases, so only a single blank starts a new word.
RValue* qvl_Script_string_title(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_string_title", self, other, result, argc, args, 1);
    Local marker(" "), blank(" "), empty(""), out(""), ch, length, upper;
    f.line(1);
    for (int32_t i = 1;; ++i) {
        f.line(2);
        Builtin(f, bi::string_length, &length.v, f.arg(0));
        if (!(i <= length.Real())) break;
        Builtin(f, bi::string_copy, &ch.v, f.arg(0), i, 1);
        f.line(3);
        if (Value_Equals(&marker.v, &blank.v)) {
            Builtin(f, bi::string_upper, &upper.v, ch);
            Add(out, out, upper);
            marker = empty;
        } else {
            marker = ch;
            Add(out, out, ch);
        }
    }
    f.line(4);
    return Return(f, out);
}
