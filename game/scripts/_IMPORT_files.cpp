// Script asset _IMPORT, its file paths: where the content's files stand and the checks made
// before one is written.
#include <string_view>

#include "content_files.h"

// Paths are built in two steps: ContentFile_DataPath makes a relative "DATA/" name, then either
// the working directory or the save area's folder is put in front. Reads go through the working
// directory, while ContentFile_SaveAreaHas asks the save area alone.
RValue* ContentFile_WorkingPath(Local& out, const RValue& relative) {
    Local folder;
    BuiltinGlobal_Get(mv::working_directory, folder);
    return &Add(out, folder, relative).v;
}

// The folder brings its own trailing slash: "ITEMS/", "7" and ".owo" give "DATA/ITEMS/7.owo", and
// an empty folder places the file directly under "DATA/".
RValue* ContentFile_DataPath(Local& out, const char* folder, const RValue& name, const char* extension) {
    Local text;
    Value_SetString(&text.v, (std::string("DATA/") + folder).c_str());
    Add(out, text, name);
    Value_SetString(&text.v, extension);
    return &Add(out, out, text).v;
}

bool ContentFile_SaveAreaHas(CompiledFrame& f, const RValue& relative) {
    Local area, path, exists;
    BuiltinGlobal_Get(mv::game_save_id, area);
    Add(path, area, relative);
    Builtin(f, bi::file_exists, &exists.v, path);
    return exists.Truthy();
}

// Tested byte by byte, so accented letters fail, as do empty names and values that are not
// strings; each refusal logs a warning.
bool ContentFile_IsPlainName(CompiledFrame& f, const RValue& name) {
    if (Value_Kind(&name) == VALUE_STRING && name.str != nullptr && name.str->text != nullptr) {
        const std::string_view text(name.str->text);
        bool plain = !text.empty();
        for (const char c : text)
            plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
        if (plain) return true;
    }
    Local line;
    Builtin(f, bi::string, &line.v, "Content entry \"{0}\" skipped: a file name takes letters, digits and _ only",
            name);
    Script(f, qvl_Script_log_warning, nullptr, line);
    return false;
}

// False means only that the file does not exist, and out is then left as it was.
bool ContentFile_ReadRecord(CompiledFrame& f, const char* folder, const RValue& id, Local& out) {
    Local name, relative, path, exists, file, text;
    Builtin(f, bi::string, &name.v, id);
    ContentFile_DataPath(relative, folder, name, ".owo");
    ContentFile_WorkingPath(path, relative);
    Builtin(f, bi::file_exists, &exists.v, path);
    if (!exists.Truthy()) return false;
    Builtin(f, bi::file_text_open_read, &file.v, path);
    // Closed before the text is parsed: a record that does not parse leaves no handle open.
    Script(f, qvl_Script_file_text_read_whole, &text.v, file);
    Builtin(f, bi::file_text_close, nullptr, file);
    Builtin(f, bi::json_parse, &out.v, text);
    return true;
}

RValue* ContentFile_Member(CompiledFrame& f, const RValue& value, const RValue& key, Local& out) {
    Local is_struct;
    Builtin(f, bi::is_struct, &is_struct.v, value);
    if (is_struct.Truthy()) return Builtin(f, bi::variable_struct_get, &out.v, value, key);
    // Overwrites whatever out held, so a lookup in a non-struct gives undefined and not a stale
    // value.
    Value_SetUndefined(&out.v);
    return &out.v;
}

RValue* ContentFile_Member(CompiledFrame& f, const RValue& value, const char* name, Local& out) {
    Local key;
    Value_SetString(&key.v, name);
    return ContentFile_Member(f, value, key, out);
}

bool ContentFile_IsRecordId(const RValue& id, int32_t count) {
    const uint32_t kind = Value_Kind(&id);
    if (kind != VALUE_NUMBER && kind != VALUE_INT32 && kind != VALUE_INT64) return false;
    const double v = Value_AsReal(&id);
    // The range tests must come before the cast, which is undefined for doubles outside int32_t;
    // NaN fails them too. With count 100, 99 passes while -1, 2.5 and 100 fail.
    return v >= 0 && v < count && v == static_cast<double>(static_cast<int32_t>(v));
}
