// Script asset lib_files: the whole-file readers over the runner's text-file built-ins and the
// game's JSON writer, whose layout is the layout of every JSON file the game stores (settings,
// key mappings, saves, content records).
//
// The writer keeps every file it writes readable as JSON: texts (values and member names) get
// JSON's escapes, a value with no JSON form is written as null or 0 with a warning, and a
// struct or array that contains itself, or nests deeper than the reader takes, is cut off
// there with a warning. Ordinary texts and numbers keep the layout byte for byte.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "qvl.h"

namespace {

// Structs and arrays nested deeper than this are written as null. The runner's JSON reader
// takes values 32 levels deep, so 31 containers with plain values in the deepest is the most
// a file can hold and still read back; no record of the game comes near it.
constexpr size_t kMostNesting = 31;

// The structs and arrays whose text is being written, outermost first. One that is already
// among them contains itself: it is written as null where it recurs, so the text ends (a
// struct holding itself twice would otherwise double the work at every level down to the
// depth bound).
std::vector<const void*>& OpenContainers() {
    static std::vector<const void*> open;
    return open;
}

// Keeps a struct or array among the open ones while its text is written, also when a script
// error passes through.
class OpenContainer {
public:
    explicit OpenContainer(const void* container) { OpenContainers().push_back(container); }
    ~OpenContainer() { OpenContainers().pop_back(); }
    OpenContainer(const OpenContainer&) = delete;
    OpenContainer& operator=(const OpenContainer&) = delete;
};

// Why a struct or array cannot be written here (the end of the warning), or null when it can.
const char* Refusal(const void* container) {
    for (const void* open : OpenContainers())
        if (open == container) return "contains itself: written as null";
    if (OpenContainers().size() >= kMostNesting) return "nests deeper than 31 levels: written as null";
    return nullptr;
}

// One warning line of the game's log: "Member", the member's name, why.
void Warn(CompiledFrame& f, const RValue& name, const char* why) {
    Local text;
    Value_SetString(&text.v, why);
    Script(f, qvl_Script_log_warning, nullptr, "Member", name, text);
}

// JSON's escape of a byte by name (quote, backslash, line feed, carriage return, tab), or
// null.
const char* NamedEscape(unsigned char byte) {
    switch (byte) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            return nullptr;
    }
}

// out := the text in double quotes with JSON's escapes: the named ones, other control bytes
// as \u00XX; every other byte (UTF-8 included) as it is, so a text without those characters
// is only quoted.
void Quoted(const char* text, Local& out) {
    std::string quoted = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (const char* escape = NamedEscape(byte)) {
            quoted += escape;
        } else if (byte < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", byte);
            quoted += code;
        } else {
            quoted += *c;
        }
    }
    quoted += '"';
    Value_SetString(&out.v, quoted.c_str());
}

// out := the quoted text of a string value (a null record reads as the empty text).
void QuotedString(const RValue& value, Local& out) {
    const char* text = value.str != nullptr && value.str->text != nullptr ? value.str->text : "";
    Quoted(text, out);
}

// "\t" repeated n times.
void Tabs(Local& out, int32_t n) {
    std::string tabs(static_cast<size_t>(n > 0 ? n : 0), '\t');
    Value_SetString(&out.v, tabs.c_str());
}

void ValueText(CompiledFrame& f, const RValue& value, const RValue& name, int32_t depth, Local& out);

// out := "[ " the elements' texts joined by "," " ]" (an empty array gives "[  ]").
void ArrayText(CompiledFrame& f, const RValue& array, const RValue& name, int32_t depth, Local& out) {
    Local element, piece, comma(","), close(" ]");
    OpenContainer open(array.arr);
    Value_SetString(&out.v, "[ ");
    const int32_t n = array.arr != nullptr ? array.arr->length : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) Add(out, out, comma);
        element = array.arr->elements[i];
        ValueText(f, element, name, depth, piece);
        Add(out, out, piece);
    }
    Add(out, out, close);
}

// out := the JSON text of a value of member `name` at depth: a struct as a nested object
// (json_to_file at that depth, also inside arrays), a string quoted and escaped, an array
// element by element, a number, bool or integer as string() gives it (whole numbers bare,
// others with two decimals). Undefined is null and a number that is not finite 0, each with a
// warning; any other kind is its text form quoted, so the file still reads back.
void ValueText(CompiledFrame& f, const RValue& value, const RValue& name, int32_t depth, Local& out) {
    Local isStruct, empty("");
    Builtin(f, bi::is_struct, &isStruct.v, value);
    const uint32_t kind = Value_Kind(&value);
    if (isStruct.Truthy() || kind == VALUE_ARRAY) {
        const void* container = isStruct.Truthy() ? static_cast<const void*>(value.obj) : value.arr;
        if (const char* why = Refusal(container)) {
            Warn(f, name, why);
            Value_SetString(&out.v, "null");
        } else if (isStruct.Truthy()) {
            Script(f, qvl_Script_json_to_file, &out.v, empty, value, static_cast<double>(depth));
        } else {
            ArrayText(f, value, name, depth, out);
        }
    } else if (kind == VALUE_STRING) {
        QuotedString(value, out);
    } else if (IsUndefined(value)) {
        Warn(f, name, "is undefined: written as null");
        Value_SetString(&out.v, "null");
    } else if (kind == VALUE_NULL) {
        Value_SetString(&out.v, "null");
    } else if (kind == VALUE_NUMBER && !std::isfinite(value.real)) {
        Warn(f, name, "is not a finite number: written as 0");
        Value_SetString(&out.v, "0");
    } else if (kind == VALUE_NUMBER || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64) {
        Builtin(f, bi::string, &out.v, value);
    } else {
        Local text;
        Builtin(f, bi::string, &text.v, value);
        QuotedString(text.v, out);
    }
}

}  // namespace

RValue* qvl_GlobalScript_lib_files(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_files", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::file_text_read_whole, qvl_Script_file_text_read_whole);
    BindMethod(gv::file_to_json, qvl_Script_file_to_json);
    BindMethod(gv::file_text_get_lines_array, qvl_Script_file_text_get_lines_array);
    BindMethod(gv::json_to_file, qvl_Script_json_to_file);
    return result;
}

// json_to_file(file name = "", struct = {}, depth = 0): the struct as JSON text, members in
// ascending byte order of their names, one a line behind depth + 1 tabs, "{" and "}" around
// them (the "}" behind depth tabs). Written to the file in the save area when a name is
// given (the file layer stores each line feed as CR LF; the text returned keeps bare line
// feeds). The empty text, and no file, when the value is no struct.
RValue* qvl_Script_json_to_file(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_json_to_file", self, other, result, argc, args, 3);
    Local empty(""), zero(0.0), brace("{}");
    f.line(1);
    Default(f, 0, empty);
    if (IsUndefined(f.arg(1))) Builtin(f, bi::json_parse, &f.argRef(1), brace);  // a new empty struct
    Default(f, 2, zero);
    Local is_struct, text("{"), names, name, key, member, indent, piece, colon(": "), comma(","),
        newline("\n"), close("}"), file;
    f.line(2);
    Builtin(f, bi::is_struct, &is_struct.v, f.arg(1));
    if (!is_struct.Truthy()) return Return(f, empty);
    OpenContainer open(f.arg(1).obj);
    const int32_t depth = Value_AsInt32(&f.arg(2));
    f.line(4);
    Script(f, qvl_Script_struct_keys, &names.v, f.arg(1));
    Builtin(f, bi::array_sort, nullptr, names, true);
    const int32_t count = Value_Kind(&names.v) == VALUE_ARRAY ? names.v.arr->length : 0;
    Tabs(indent, depth + 1);
    for (int32_t i = 0; i < count; ++i) {
        f.line(5);
        Element_Get(names, i, name);
        Builtin(f, bi::variable_struct_get, &member.v, f.arg(1), name);
        ValueText(f, member, name, depth + 1, piece);
        Add(text, text, newline);
        Add(text, text, indent);
        QuotedString(name.v, key);
        Add(text, text, key);
        Add(text, text, colon);
        Add(text, text, piece);
        if (i < count - 1) Add(text, text, comma);
    }
    f.line(6);
    Tabs(indent, depth);
    Add(text, text, newline);
    Add(text, text, indent);
    Add(text, text, close);
    f.line(7);
    if (Value_NotEquals(&f.arg(0), &empty.v)) {
        Builtin(f, bi::file_text_open_write, &file.v, f.arg(0));
        Builtin(f, bi::file_text_write_string, nullptr, file, text);
        Builtin(f, bi::file_text_close, nullptr, file);
    }
    f.line(8);
    return Return(f, text);
}

// file_text_read_whole(file): the concatenation of file_text_readln until the end of the
// file, line breaks as stored; the empty text for a handle below 0. The caller closes.
RValue* qvl_Script_file_text_read_whole(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_file_text_read_whole", self, other, result, argc, args, 1);
    Local text(""), line, at_end, zero(0.0);
    f.line(1);
    if (Value_Less(&f.arg(0), &zero.v)) return Return(f, text);
    for (bool first = true;; first = false) {
        f.line(2);
        Builtin(f, bi::file_text_eof, &at_end.v, f.arg(0));
        if (at_end.Truthy()) break;
        Builtin(f, bi::file_text_readln, &line.v, f.arg(0));
        // "" + the first line is that line: taken as it is, not copied (a file written in one
        // piece, a room's tile cache, is one line of megabytes).
        if (first) {
            text = line;
        } else {
            Add(text, text, line);
        }
    }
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

// file_text_get_lines_array(file): a new array of the file's lines from the current
// position, each with its line break characters (the last without one when the file does not
// end with a line feed); a new empty array for a handle below 0. The caller closes.
RValue* qvl_Script_file_text_get_lines_array(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_file_text_get_lines_array", self, other, result, argc, args, 1);
    Local lines, line, at_end, zero(0.0);
    f.line(1);
    NewArray(f, &lines.v);
    if (Value_Less(&f.arg(0), &zero.v)) return Return(f, lines);
    for (int32_t i = 0;; ++i) {
        f.line(2);
        Builtin(f, bi::file_text_eof, &at_end.v, f.arg(0));
        if (at_end.Truthy()) break;
        Builtin(f, bi::file_text_readln, &line.v, f.arg(0));
        Element_Set(lines, i, line);
    }
    return Return(f, lines);
}
