// Script asset _IMPORT: the packed content file "data_external" (beside the data file)
// unpacked at every game start into "DATA/" in the save area: one table file per top-level
// key, then one record file per content record through the seven record splitters
// (_IMPORT_records.cpp).
//
// A content file that is missing, damaged or split over several lines ends the start with a
// script error naming the file. Names that become file names (top-level keys, dialogue and
// choice ids) are taken only when they hold nothing but letters, digits and "_", so no write
// leaves "DATA/". A file that already exists is kept; only the save area is asked, so a stray
// "DATA/" file in the game's own folder never stands in for the content.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "content_alphabet.h"
#include "content_files.h"
#include "qvl.h"

namespace {

// The content's key that gets no table file.
constexpr char kHashKey[] = "sha256_hash";
// Placeholder i of the descrambling is the character of this code point + i (3 bytes of
// UTF-8).
constexpr uint32_t kPlaceholderBase = 50000;

// Each byte as the descrambling gives it: a coded letter as its plain letter, any other
// byte as it is.
constexpr std::array<unsigned char, 256> MakeSwap() {
    std::array<unsigned char, 256> swap{};
    for (size_t c = 0; c < swap.size(); ++c) swap[c] = static_cast<unsigned char>(c);
    for (size_t i = 0; i < kContentAlphabetSize; ++i)
        swap[static_cast<unsigned char>(kContentCodedAlphabet[i])] = static_cast<unsigned char>(kContentPlainAlphabet[i]);
    return swap;
}
constexpr std::array<unsigned char, 256> kSwap = MakeSwap();

// The index of the placeholder character that the three bytes encode, -1 for any other.
int PlaceholderIndex(std::string_view bytes) {
    const auto b = [&bytes](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    if ((b(0) & 0xF0) != 0xE0 || (b(1) & 0xC0) != 0x80 || (b(2) & 0xC0) != 0x80) return -1;
    const uint32_t code = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    return code >= kPlaceholderBase && code < kPlaceholderBase + kContentAlphabetSize
               ? static_cast<int>(code - kPlaceholderBase)
               : -1;
}

// out := the message of a caught script error (its struct's message, or the thrown text).
void ErrorMessage(const QBQVLException& e, Local& out) {
    if (Value_Kind(&e.value()) == VALUE_OBJECT)
        Object_GetVar(e.value().obj, mv::message.id, ARRAY_NO_INDEX, &out.v);
    if (Value_Kind(&out.v) != VALUE_STRING) Value_SetString(&out.v, e.what());
}

// content := the content object of the open file: its first line descrambled, decoded and
// parsed. A script error when any step fails or the result is not one object.
void ReadContent(CompiledFrame& f, const Local& file, Local& content) {
    Local line, is_struct;
    f.line(3);
    Builtin(f, bi::file_text_read_string, &line.v, file);
    f.line(4);
    Script(f, qvl_Script_import_decode_data, &line.v, line);
    f.line(5);
    Builtin(f, bi::base64_decode, &line.v, line);
    f.line(6);
    Builtin(f, bi::json_parse, &content.v, line);
    Builtin(f, bi::is_struct, &is_struct.v, content);
    if (!is_struct.Truthy()) Builtin(f, bi::show_error, nullptr, "the content is not one JSON object", true);
}

// DATA/<name> := the compact JSON of value, unless the save area already holds it.
void WriteTable(CompiledFrame& f, const Local& name, const Local& value) {
    Local relative, path, file, text;
    ContentFile_DataPath(relative, "", name, "");
    if (ContentFile_SaveAreaHas(f, relative)) return;
    ContentFile_WorkingPath(path, relative);
    Builtin(f, bi::file_text_open_write, &file.v, path);
    Builtin(f, bi::json_stringify, &text.v, value);
    Builtin(f, bi::file_text_write_string, nullptr, file, text);
    Builtin(f, bi::file_text_close, nullptr, file);
}

}  // namespace

RValue* qvl_GlobalScript__IMPORT(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__IMPORT", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::import_data_external, qvl_Script_import_data_external);
    BindMethod(gv::import_decode_data, qvl_Script_import_decode_data);
    BindMethod(gv::import_enemies, qvl_Script_import_enemies);
    BindMethod(gv::import_items, qvl_Script_import_items);
    BindMethod(gv::import_artifacts, qvl_Script_import_artifacts);
    BindMethod(gv::import_quests, qvl_Script_import_quests);
    BindMethod(gv::import_texts, qvl_Script_import_texts);
    BindMethod(gv::import_choices, qvl_Script_import_choices);
    BindMethod(gv::import_skills, qvl_Script_import_skills);
    return result;
}

// import_data_external(): the content file unpacked into DATA/: its table files, then the
// record files of the seven splitters.
RValue* qvl_Script_import_data_external(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_import_data_external", self, other, result, argc, args, 0);
    Local path, file, content, undefined;
    f.line(1);
    Script(f, qvl_Script_log_write, nullptr, "Importing all external data and creating files...");
    f.line(2);
    ContentFile_WorkingPath(path, Local("data_external"));
    Builtin(f, bi::file_text_open_read, &file.v, path);
    try {
        ScriptTryScope scope;
        ReadContent(f, file, content);
    } catch (QBQVLException& e) {
        // The start cannot go on without its content: the error report names the file, and
        // the cause ends the message.
        Local message, text;
        ErrorMessage(e, message);
        if (!Value_LessInt(&file.v, 0)) Builtin(f, bi::file_text_close, nullptr, file);
        Builtin(f, bi::string, &text.v, "The content file {0} cannot be unpacked: {1}", path, message);
        Builtin(f, bi::show_error, nullptr, text, true);
        return result;
    }
    f.line(7);
    Builtin(f, bi::file_text_close, nullptr, file);
    f.line(10);
    ContentFile_ForEachPlainMember(f, content, [&f, &content](const Local& name) {
        if (std::string_view(name.v.str->text) == kHashKey) return;
        Local value;
        Builtin(f, bi::variable_struct_get, &value.v, content, name);
        WriteTable(f, name, value);
    });
    f.line(11);
    content = undefined;
    f.line(12);
    for (CompiledFunction splitter : {qvl_Script_import_enemies, qvl_Script_import_items, qvl_Script_import_artifacts,
                                      qvl_Script_import_quests, qvl_Script_import_texts, qvl_Script_import_choices,
                                      qvl_Script_import_skills})
        Script(f, splitter, nullptr);
    return result;
}

// import_decode_data(text): each letter of the coded alphabet turned into the letter at the
// same position of the plain one, and each placeholder character (U+C350 + i, which the
// game's two-pass form of this swap uses so that no letter is swapped twice) into the plain
// letter i; every other character unchanged. One pass over the bytes gives what the 104
// replacements over the whole text gave, without rewriting the payload 104 times at each
// start.
RValue* qvl_Script_import_decode_data(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_import_decode_data", self, other, result, argc, args, 1);
    Local text;
    f.line(1);
    Builtin(f, bi::string, &text.v, f.arg(0));
    f.line(2);
    const std::string_view in(text.v.str->text);
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        const int placeholder = i + 2 < in.size() ? PlaceholderIndex(in.substr(i, 3)) : -1;
        if (placeholder >= 0) {
            out += kContentPlainAlphabet[placeholder];
            i += 2;
        } else {
            out += static_cast<char>(kSwap[c]);
        }
    }
    f.line(3);
    Value_SetString(&text.v, out.c_str());
    return Return(f, text);
}
