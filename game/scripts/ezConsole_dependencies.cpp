// Script asset ezConsole_dependencies, the developer console's own small library: the blank
// filler, the whole-file and JSON file readers, the hex colour reader, the value printer and
// the two functions that draw the blurred backdrop through a shader's uniforms.
#include <string>

#include "ezconsole.h"
#include "qvl.h"

using ezconsole::SetText;
using ezconsole::Text;

RValue* qvl_GlobalScript_ezConsole_dependencies(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_ezConsole_dependencies", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::__ezConsole_dep_string_pad, qvl_Script___ezConsole_dep_string_pad);
    BindMethod(gv::__EzConsole_dep_file_text_read_whole, qvl_Script___EzConsole_dep_file_text_read_whole);
    BindMethod(gv::__ezConsole_dep_file_to_json, qvl_Script___ezConsole_dep_file_to_json);
    BindMethod(gv::__ezConsole_dep_shader_set_ext, qvl_Script___ezConsole_dep_shader_set_ext);
    BindMethod(gv::__ezConsole_dep_draw_surface_blur, qvl_Script___ezConsole_dep_draw_surface_blur);
    BindMethod(gv::__ezConsole_dep_hex_to_dec, qvl_Script___ezConsole_dep_hex_to_dec);
    BindMethod(gv::__ezConsole_dep_value_to_string, qvl_Script___ezConsole_dep_value_to_string);
    return result;
}

// __ezConsole_dep_string_pad(text, length, pad_right = true): padded right, the text followed
// by blanks up to length characters (never cut); otherwise exactly length blanks before it,
// an indent. A text that is not a string is taken as string() gives it.
RValue* qvl_Script___ezConsole_dep_string_pad(QVL_PARAMS) {
    CompiledFrame f("qvl_Script___ezConsole_dep_string_pad", self, other, result, argc, args, 3);
    Local text, chars;
    Default(f, 2, true);
    f.line(1);
    Builtin(f, bi::string, &text.v, f.arg(0));
    Builtin(f, bi::string_length, &chars.v, text);
    const bool right = Value_AsBool(&f.arg(2));
    const double wanted = right ? Value_AsReal(&f.arg(1)) - chars.Real() : Value_AsReal(&f.arg(1));
    f.line(2);
    // Capped so that a wild length cannot ask for gigabytes of blanks.
    const std::string blanks(wanted > 0 ? static_cast<size_t>(wanted < 65536 ? wanted : 65536) : 0, ' ');
    const std::string own = Text(text.v);
    Value_SetString(result, (right ? own + blanks : blanks + own).c_str());
    return result;
}

// __EzConsole_dep_file_text_read_whole(file): the rest of an open text file, lines with their
// breaks; "" for a file that did not open (below 0). The file stays open.
RValue* qvl_Script___EzConsole_dep_file_text_read_whole(QVL_PARAMS) {
    CompiledFrame f("qvl_Script___EzConsole_dep_file_text_read_whole", self, other, result, argc, args, 1);
    Local eof, line;
    f.line(1);
    if (Value_AsReal(&f.arg(0)) < 0) return Return(f, SetText(line, ""));
    f.line(2);
    std::string text;
    for (;;) {
        Builtin(f, bi::file_text_eof, &eof.v, f.arg(0));
        if (eof.Truthy()) break;
        Builtin(f, bi::file_text_readln, &line.v, f.arg(0));
        text += Text(line.v);
    }
    f.line(3);
    return Return(f, SetText(line, text));
}

// __ezConsole_dep_file_to_json(file): json_parse of the file's whole text; "JSON parse error"
// for text that is not JSON, the empty text included. The caller closes the file.
RValue* qvl_Script___ezConsole_dep_file_to_json(QVL_PARAMS) {
    CompiledFrame f("qvl_Script___ezConsole_dep_file_to_json", self, other, result, argc, args, 1);
    Local text;
    f.line(1);
    Script(f, qvl_Script___EzConsole_dep_file_text_read_whole, &text.v, f.arg(0));
    Builtin(f, bi::json_parse, result, text);
    return result;
}

// __ezConsole_dep_hex_to_dec(hex): "#RRGGBB" as a colour number with red in the low byte.
// The first character is dropped whatever it is; a digit outside 0-9A-F sets every bit (-1).
RValue* qvl_Script___ezConsole_dep_hex_to_dec(QVL_PARAMS) {
    CompiledFrame f("qvl_Script___ezConsole_dep_hex_to_dec", self, other, result, argc, args, 1);
    Local text, upper;
    f.line(1);
    Builtin(f, bi::string, &text.v, f.arg(0));
    Builtin(f, bi::string_upper, &upper.v, text);
    std::string h = Text(upper.v);
    h = h.empty() ? h : h.substr(1);
    f.line(2);
    // string_copy(h, position, 2): what is left of the two characters at that position.
    auto pair = [&h](size_t position) { return position - 1 < h.size() ? h.substr(position - 1, 2) : ""; };
    const std::string swapped = pair(5) + pair(3) + pair(1);
    f.line(3);
    static const std::string kDigits = "0123456789ABCDEF";
    int64_t d = 0;
    for (char c : swapped) {
        const size_t at = kDigits.find(c);
        const int64_t digit = at == std::string::npos ? -1 : static_cast<int64_t>(at);
        d = static_cast<int64_t>(static_cast<uint64_t>(d) << 4) | digit;
    }
    f.line(4);
    Value_SetReal(result, static_cast<double>(d));
    return result;
}

namespace {

std::string ValueText(CompiledFrame& f, const RValue& value, double depth);

std::string Pad(CompiledFrame& f, const std::string& text, double length, bool right) {
    Local in, out;
    SetText(in, text);
    Script(f, qvl_Script___ezConsole_dep_string_pad, &out.v, in, length, right);
    return Text(out.v);
}

std::string ArrayText(CompiledFrame& f, const RValue& value, double depth) {
    Local array, length, element;
    array = value;
    Builtin(f, bi::array_length, &length.v, array);
    const int32_t n = Value_AsInt32(&length.v);
    std::string out = "Array[" + std::to_string(n) + "]";
    for (int32_t i = 0; i < n; ++i) {
        Element_Get(array, i, element);
        const std::string item = "- [" + std::to_string(i) + "] " + ValueText(f, element.v, depth + 1);
        out += '\n';
        out += Pad(f, item, 32 + 2 * (depth - 1), false);
    }
    return out;
}

std::string StructText(CompiledFrame& f, const RValue& value, double depth) {
    Local names, length, name, member;
    Builtin(f, bi::variable_struct_get_names, &names.v, value);
    Builtin(f, bi::array_length, &length.v, names);
    const int32_t n = Value_AsInt32(&length.v);
    std::string out = "Struct[" + std::to_string(n) + "]";
    const double width = 32 - 4 * depth;
    for (int32_t i = 0; i < n; ++i) {
        Element_Get(names, i, name);
        Builtin(f, bi::variable_struct_get, &member.v, value, name);
        // Appended piece by piece: a text put before a temporary string trips the optimiser's
        // overlap warning at -O3.
        std::string key = ".";
        key += Text(name.v);
        out += '\n';
        out += Pad(f, key, width, true);
        out += ValueText(f, member.v, depth + 1);
    }
    return out;
}

// A value as the console prints it. A kind the printer has no form for (a method, a pointer,
// a reference) shows its kind name in angle brackets, so a listing of an array or struct that
// holds one stays whole.
std::string ValueText(CompiledFrame& f, const RValue& value, double depth) {
    Local kind, text;
    Builtin(f, bi::typeof, &kind.v, value);
    const std::string k = Text(kind.v);
    if (k == "string") {
        std::string quoted = "\"";
        quoted += Text(value);
        quoted += '"';
        return quoted;
    }
    if (k == "undefined" || k == "null") return k;
    if (k == "bool") return Value_AsBool(&value) ? "true" : "false";
    if (k == "number" || k == "int32" || k == "int64") {
        Builtin(f, bi::string, &text.v, value);
        return Text(text.v);
    }
    if (k == "array") return ArrayText(f, value, depth);
    if (k == "struct") return StructText(f, value, depth);
    return "<" + k + ">";
}

}  // namespace

// __ezConsole_dep_value_to_string(value, depth = 0): the value as readable text; arrays and
// structs list their elements on the lines below, indented by depth.
RValue* qvl_Script___ezConsole_dep_value_to_string(QVL_PARAMS) {
    CompiledFrame f("qvl_Script___ezConsole_dep_value_to_string", self, other, result, argc, args, 2);
    Local text;
    f.line(1);
    const double depth = IsUndefined(f.arg(1)) ? 0 : Value_AsReal(&f.arg(1));
    return Return(f, SetText(text, ValueText(f, f.arg(0), depth)));
}

// __ezConsole_dep_shader_set_ext(shader, params): selects the shader and sets every uniform of
// params' groups (u_float, u_int: numbers or arrays; u_texture: textures by sampler). A group
// of another name has no setter: it is reported and skipped. The shader stays selected.
RValue* qvl_Script___ezConsole_dep_shader_set_ext(QVL_PARAMS) {
    CompiledFrame f("qvl_Script___ezConsole_dep_shader_set_ext", self, other, result, argc, args, 2);
    Local keys, keyCount, key, group, names, nameCount, name, value, isArray, handle, note;
    f.line(1);
    Builtin(f, bi::variable_struct_get_names, &keys.v, f.arg(1));
    f.line(2);
    Builtin(f, bi::shader_set, nullptr, f.arg(0));
    f.line(3);
    Builtin(f, bi::array_length, &keyCount.v, keys);
    for (int32_t k = 0; k < Value_AsInt32(&keyCount.v); ++k) {
        Element_Get(keys, k, key);
        const std::string groupName = Text(key.v);
        if (groupName != "u_float" && groupName != "u_int" && groupName != "u_texture") {
            SetText(note, "ezConsole: no uniform setter for the group " + groupName + "; skipped");
            Builtin(f, bi::show_debug_message, nullptr, note);
            continue;
        }
        Builtin(f, bi::variable_struct_get, &group.v, f.arg(1), key);
        Builtin(f, bi::variable_struct_get_names, &names.v, group);
        Builtin(f, bi::array_length, &nameCount.v, names);
        for (int32_t n = 0; n < Value_AsInt32(&nameCount.v); ++n) {
            Element_Get(names, n, name);
            Builtin(f, bi::variable_struct_get, &value.v, group, name);
            if (groupName == "u_texture") {
                Builtin(f, bi::shader_get_sampler_index, &handle.v, f.arg(0), name);
                Builtin(f, bi::texture_set_stage, nullptr, handle, value);
                continue;
            }
            Builtin(f, bi::shader_get_uniform, &handle.v, f.arg(0), name);
            Builtin(f, bi::is_array, &isArray.v, value);
            const bool floats = groupName == "u_float";
            if (isArray.Truthy())
                Builtin(f, floats ? bi::shader_set_uniform_f_array : bi::shader_set_uniform_i_array, nullptr, handle,
                        value);
            else
                Builtin(f, floats ? bi::shader_set_uniform_f : bi::shader_set_uniform_i, nullptr, handle, value);
        }
    }
    return result;
}

// __ezConsole_dep_draw_surface_blur(surface, amount, x, y, xscale = 1, yscale = 1, rot = 0,
// col = -1, alpha = 1): the surface drawn through the blur shader (18), whose `size` is the
// surface's width and height and 25 x amount; nothing for a surface that does not exist.
RValue* qvl_Script___ezConsole_dep_draw_surface_blur(QVL_PARAMS) {
    CompiledFrame f("qvl_Script___ezConsole_dep_draw_surface_blur", self, other, result, argc, args, 9);
    Local exists, w, h, strength, size, floats, params;
    f.line(1);
    Default(f, 4, Local(1.0));
    Default(f, 5, Local(1.0));
    Default(f, 6, Local(0.0));
    Default(f, 7, Local(-1.0));
    Default(f, 8, Local(1.0));
    f.line(2);
    Builtin(f, bi::surface_exists, &exists.v, f.arg(0));
    if (!exists.Truthy()) return result;
    f.line(3);
    Builtin(f, bi::surface_get_width, &w.v, f.arg(0));
    Builtin(f, bi::surface_get_height, &h.v, f.arg(0));
    f.line(4);
    Mul(strength, Local(25.0), f.arg(1));
    NewArray(f, &size.v, w, h, strength);
    Struct_Create(&floats.v);
    Member_Set(floats.v.obj, mv::size, size);
    Struct_Create(&params.v);
    Member_Set(params.v.obj, mv::u_float, floats);
    Script(f, qvl_Script___ezConsole_dep_shader_set_ext, nullptr, 18.0, params);
    f.line(5);
    Builtin(f, bi::draw_surface_ext, nullptr, f.arg(0), f.arg(2), f.arg(3), f.arg(4), f.arg(5), f.arg(6), f.arg(7),
            f.arg(8));
    f.line(6);
    Builtin(f, bi::shader_reset, nullptr);
    return result;
}
