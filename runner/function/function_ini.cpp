#include "function/function_ini.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/ini_file.h"
#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "code/value_text.h"
#include "function/function_registry.h"

// The one open file (main thread only).
static std::unique_ptr<CIniFile> s_open;

CIniFile* IniFunctions_OpenFile() {
    return s_open.get();
}

// Builds the open file's text (written when changed and named), frees the file and returns
// the text; empty without an open file.
static std::string CloseOpenFile() {
    if (s_open == nullptr) return std::string();
    std::string text = s_open->ToText();
    s_open.reset();
    return text;
}

void IniFunctions_Close() {
    CloseOpenFile();
}

// Argument i as text, or the empty text when the call gave fewer arguments.
static std::string TextArg(int argc, RValue* args, int i) {
    return i < argc ? std::string(Arg_GetString(args, i)) : std::string();
}

// The open file, or null after raising message.
static CIniFile* OpenOrRaise(const char* message) {
    if (s_open == nullptr) Runtime_ErrorText(message);
    return s_open.get();
}

static const char* const kReadError = "Trying to read from undefined INI file";
static const char* const kWriteError = "Trying to write to undefined INI file";
static const char* const kChangeError = "Trying to change undefined INI file";

#define INI_BUILTIN(name)                                                             \
    static void name([[maybe_unused]] RValue* result, [[maybe_unused]] QBObjectBase*, \
                     [[maybe_unused]] QBObjectBase*, [[maybe_unused]] int argc,       \
                     [[maybe_unused]] RValue* args)

INI_BUILTIN(F_IniOpenFromString) {
    std::string text = TextArg(argc, args, 0);
    CloseOpenFile();
    s_open = std::make_unique<CIniFile>();
    s_open->FromString(std::move(text));
}

INI_BUILTIN(F_IniOpen) {
    // An empty or missing name leaves the open file as it is.
    if (argc < 1 || Value_Kind(&args[0]) == VALUE_UNDEFINED || Value_Kind(&args[0]) == VALUE_UNSET) return;
    const std::string name = TextArg(argc, args, 0);
    if (name.empty()) return;
    CloseOpenFile();
    s_open = std::make_unique<CIniFile>();
    // A missing file gives an empty model; it is written at close only when changed.
    s_open->Open(name);
}

INI_BUILTIN(F_IniClose) {
    const std::string text = CloseOpenFile();
    Value_SetString(result, text.c_str());
}

INI_BUILTIN(F_IniReadString) {
    CIniFile* file = OpenOrRaise(kReadError);
    if (file == nullptr) return;
    if (const IniKey* key = file->FindValue(TextArg(argc, args, 0), TextArg(argc, args, 1))) {
        Value_SetString(result, key->value.c_str());
        return;
    }
    if (argc < 3) {
        Value_SetString(result, "");
        return;
    }
    // Any kind of default is given back as its text.
    TextBuffer text;
    TextBuffer_AppendValue(&text, &args[2]);
    Value_SetString(result, text.text != nullptr ? text.text : "");
    TextBuffer_Free(&text);
}

INI_BUILTIN(F_IniReadReal) {
    CIniFile* file = OpenOrRaise(kReadError);
    if (file == nullptr) return;
    if (const IniKey* key = file->FindValue(TextArg(argc, args, 0), TextArg(argc, args, 1))) {
        Value_SetReal(result, std::atof(key->value.c_str()));
        return;
    }
    Value_SetReal(result, argc >= 3 ? Value_GetReal(&args[2]) : 0.0);
}

INI_BUILTIN(F_IniWriteString) {
    CIniFile* file = OpenOrRaise(kWriteError);
    if (file == nullptr) return;
    const std::string section = TextArg(argc, args, 0);
    const std::string key = TextArg(argc, args, 1);
    const std::string value = TextArg(argc, args, 2);
    file->SetValue(section.c_str(), key.c_str(), value.c_str());
}

// The number as "%f" writes it (six decimals), in a string sized to the number: a huge real
// has more than 300 digits before the point.
static std::string FormatReal(double real) {
    const int length = std::snprintf(nullptr, 0, "%f", real);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%f", real);
    text.resize(static_cast<size_t>(length));
    return text;
}

INI_BUILTIN(F_IniWriteReal) {
    CIniFile* file = OpenOrRaise(kWriteError);
    if (file == nullptr) return;
    const std::string section = TextArg(argc, args, 0);
    const std::string key = TextArg(argc, args, 1);
    const std::string value = FormatReal(argc >= 3 ? Value_GetReal(&args[2]) : 0.0);
    file->SetValue(section.c_str(), key.c_str(), value.c_str());
}

INI_BUILTIN(F_IniKeyExists) {
    CIniFile* file = OpenOrRaise(kReadError);
    if (file == nullptr) return;
    const bool found = file->FindValue(TextArg(argc, args, 0), TextArg(argc, args, 1)) != nullptr;
    Value_SetReal(result, found ? 1.0 : 0.0);
}

INI_BUILTIN(F_IniSectionExists) {
    CIniFile* file = OpenOrRaise(kReadError);
    if (file == nullptr) return;
    Value_SetReal(result, file->FindSection(TextArg(argc, args, 0)) != nullptr ? 1.0 : 0.0);
}

INI_BUILTIN(F_IniKeyDelete) {
    CIniFile* file = OpenOrRaise(kChangeError);
    if (file != nullptr) file->DeleteKey(TextArg(argc, args, 0), TextArg(argc, args, 1));
}

INI_BUILTIN(F_IniSectionDelete) {
    CIniFile* file = OpenOrRaise(kChangeError);
    if (file != nullptr) file->DeleteSection(TextArg(argc, args, 0));
}

void IniFunctions_Register() {
    Function_Add("ini_open_from_string", F_IniOpenFromString, 1);
    Function_Add("ini_open", F_IniOpen, 1);
    Function_Add("ini_close", F_IniClose, 0);
    Function_Add("ini_read_string", F_IniReadString, 3);
    Function_Add("ini_read_real", F_IniReadReal, 3);
    Function_Add("ini_write_string", F_IniWriteString, 3);
    Function_Add("ini_write_real", F_IniWriteReal, 3);
    Function_Add("ini_key_exists", F_IniKeyExists, 2);
    Function_Add("ini_section_exists", F_IniSectionExists, 1);
    Function_Add("ini_key_delete", F_IniKeyDelete, 2);
    Function_Add("ini_section_delete", F_IniSectionDelete, 1);
}
