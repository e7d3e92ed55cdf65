// Script asset _IMPORT, its file paths: where the content's files stand and the checks made
// before one is written.
#include <string_view>

#include "content_files.h"

RValue* ContentFile_WorkingPath(Local& out, const RValue& relative) {
    Local folder;
    BuiltinGlobal_Get(mv::working_directory, folder);
    return &Add(out, folder, relative).v;
}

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
