// Library scripts without their asset yet: the game's JSON writer and the whole-file readers
// the settings, key mapping and save files are read back with.
#include <cmath>

#include "qvl.h"

namespace {

// "\t" repeated n times.
void Tabs(Local& out, int32_t n) {
    std::string tabs(static_cast<size_t>(n > 0 ? n : 0), '\t');
    Value_SetString(&out.v, tabs.c_str());
}

// out := the JSON text of one member value at depth: a struct as a nested object, an array
// element by element ("[ a,b ]", as string() lays arrays out, so that structs and strings
// inside read back), a string quoted with its newlines as \n, anything else through string().
void MemberText(CompiledFrame& f, const RValue& value, int32_t depth, Local& out) {
    Local kind, empty(""), newline("\n"), escaped("\\n"), quote("\""), element, piece, comma(","), open("[ "),
        close(" ]");
    Builtin(f, bi::is_struct, &kind.v, value);
    if (kind.Truthy()) {
        Script(f, qvl_Script_json_to_file, &out.v, empty, value, static_cast<double>(depth));
    } else if (Value_Kind(&value) == VALUE_STRING) {
        Builtin(f, bi::string_replace_all, &out.v, value, newline, escaped);
        Add(out, quote, out);
        Add(out, out, quote);
    } else if (Value_Kind(&value) == VALUE_ARRAY) {
        out = open;
        const int32_t n = value.arr->length;
        for (int32_t i = 0; i < n; ++i) {
            if (i > 0) Add(out, out, comma);
            element = value.arr->elements[i];
            MemberText(f, element, depth, piece);
            Add(out, out, piece);
        }
        Add(out, out, close);
    } else if (IsUndefined(value) || Value_Kind(&value) == VALUE_NULL ||
               (Value_Kind(&value) == VALUE_NUMBER && !std::isfinite(Value_AsReal(&value)))) {
        // string() gives "undefined", "nan" or "inf" here, which no JSON reader takes back:
        // one such member would make the whole file unreadable.
        Value_SetString(&out.v, "null");
    } else {
        Builtin(f, bi::string, &out.v, value);
    }
}

}  // namespace

// json_to_file(file name = "", value = {}, depth = 0): the struct as JSON text, members in
// ascending name order, one a line, indented by depth + 1 tabs; nested structs written at
// the next depth (also inside arrays), strings quoted with their newlines as \n, arrays
// element by element, anything else through string().
// Written to the file when a name is given. The empty text when the value is no struct.
RValue* qvl_Script_json_to_file(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_json_to_file", self, other, result, argc, args, 3);
    Local empty(""), zero(0.0), brace("{}");
    Default(f, 0, empty);
    if (IsUndefined(f.arg(1))) Builtin(f, bi::json_parse, &f.argRef(1), brace);  // a new empty struct
    Default(f, 2, zero);
    Local is_struct, text("{"), names, name, member, indent, piece, quote("\""), colon("\": "), comma(","),
        newline("\n"), close("}"), file;
    f.line(1);
    Builtin(f, bi::is_struct, &is_struct.v, f.arg(1));
    if (!is_struct.Truthy()) return Return(f, empty);
    const int32_t depth = Value_AsInt32(&f.arg(2));
    f.line(2);
    Builtin(f, bi::variable_struct_get_names, &names.v, f.arg(1));
    Builtin(f, bi::array_sort, nullptr, names, true);
    const int32_t count = Value_Kind(&names.v) == VALUE_ARRAY ? names.v.arr->length : 0;
    Tabs(indent, depth + 1);
    for (int32_t i = 0; i < count; ++i) {
        f.line(3);
        if (i > 0) Add(text, text, comma);
        Element_Get(names, i, name);
        Add(text, text, newline);
        Add(text, text, indent);
        Add(text, text, quote);
        Add(text, text, name);
        Add(text, text, colon);
        Builtin(f, bi::variable_struct_get, &member.v, f.arg(1), name);
        MemberText(f, member, depth + 1, piece);
        Add(text, text, piece);
    }
    f.line(4);
    Tabs(indent, depth);
    Add(text, text, newline);
    Add(text, text, indent);
    Add(text, text, close);
    f.line(5);
    if (Value_NotEquals(&f.arg(0), &empty.v)) {
        Builtin(f, bi::file_text_open_write, &file.v, f.arg(0));
        Builtin(f, bi::file_text_write_string, nullptr, file, text);
        Builtin(f, bi::file_text_close, nullptr, file);
    }
    return Return(f, text);
}

// file_text_read_whole(file): the concatenation of file_text_readln until the end of the
// file; the empty text for a handle below 0.
RValue* qvl_Script_file_text_read_whole(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_file_text_read_whole", self, other, result, argc, args, 1);
    Local text(""), line, at_end, zero(0.0);
    f.line(1);
    if (Value_Less(&f.arg(0), &zero.v)) return Return(f, text);
    for (;;) {
        f.line(2);
        Builtin(f, bi::file_text_eof, &at_end.v, f.arg(0));
        if (at_end.Truthy()) break;
        Builtin(f, bi::file_text_readln, &line.v, f.arg(0));
        Add(text, text, line);
    }
    f.line(3);
    return Return(f, text);
}

// file_to_json(file): json_parse of the file's whole text; the handle stays open.
RValue* qvl_Script_file_to_json(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_file_to_json", self, other, result, argc, args, 1);
    Local text;
    f.line(1);
    Script(f, qvl_Script_file_text_read_whole, &text.v, f.arg(0));
    return Builtin(f, bi::json_parse, result, text);
}
