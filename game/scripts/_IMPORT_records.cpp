// Script asset _IMPORT, its seven record splitters: each reads one table file the import has
// just written under "DATA/" and writes one record file per record, "DATA/<KIND>/<id>.owo".
// Dialogues, choices and enemies keep their entry as it stands, spread over lines; items,
// artifacts, skills and quests are written in json_to_file's layout, which their readers
// parse back (numbers with at most two decimals, booleans as 1 and 0). A record file that
// already exists in the save area is kept and not logged.
#include <string>

#include "content_files.h"

namespace {

enum class RecordLayout {
    Pretty,  // json_stringify with its pretty-print flag
    Fields,  // json_to_file
};

// One kind of content record.
struct RecordKind {
    const char* firstLine;  // logged before anything else
    const char* table;      // the table file under "DATA/"
    const char* folder;     // the record folder under "DATA/", with its "/"
    RecordLayout layout;
    bool logsFullPath;  // "File ... created!" names the full path, else only id + ".owo"
};

constexpr RecordKind kEnemies{"Importing and checking enemies...", "data_enemies", "ENEMIES/", RecordLayout::Pretty,
                              true};
constexpr RecordKind kItems{"Importing and checking items...", "data_items", "ITEMS/", RecordLayout::Fields, false};
constexpr RecordKind kArtifacts{"Importing and checking artifacts...", "data_artifacts", "ARTIFACTS/",
                                RecordLayout::Fields, false};
constexpr RecordKind kQuests{"Importing and checking quests...", "data_quests", "QUESTS/", RecordLayout::Fields,
                             false};
constexpr RecordKind kTexts{"Importing and checking dialogs...", "data_text", "DIALOGS/", RecordLayout::Pretty, true};
constexpr RecordKind kChoices{"Importing and checking choices...", "data_choices", "CHOICES/", RecordLayout::Pretty,
                              true};
constexpr RecordKind kSkills{"Importing and checking skills...", "data_skills", "SKILLS/", RecordLayout::Fields,
                             false};

// Quest ids run from 0 to this count - 1, whatever the table holds.
constexpr int32_t kQuestCount = 100;
// The members of a quest's language section, and the sections that are written.
constexpr const char* kQuestTexts[2] = {"NAME", "DESC"};
constexpr int32_t kQuestLanguages = 4;

// out := a runtime text holding text.
Local& SetText(Local& out, const char* text) {
    Value_SetString(&out.v, text);
    return out;
}

// table := the kind's table file parsed whole, after the kind's first log line. A table file
// that is missing fails in json_parse ("JSON parse error").
void ReadTable(CompiledFrame& f, const RecordKind& kind, Local& table) {
    Local text, name, relative, path, file;
    f.line(1);
    Script(f, qvl_Script_log_write, nullptr, SetText(text, kind.firstLine));
    f.line(2);
    ContentFile_DataPath(relative, "", SetText(name, kind.table), "");
    ContentFile_WorkingPath(path, relative);
    Builtin(f, bi::file_text_open_read, &file.v, path);
    Script(f, qvl_Script_file_to_json, &table.v, file);
    Builtin(f, bi::file_text_close, nullptr, file);
}

// relative := the record file of id; true when it is still to be written (the save area
// does not hold it yet).
bool RecordWanted(CompiledFrame& f, const RecordKind& kind, const RValue& id, Local& relative) {
    ContentFile_DataPath(relative, kind.folder, id, ".owo");
    return !ContentFile_SaveAreaHas(f, relative);
}

// The record file of id written with the kind's layout, then its log line.
void WriteRecord(CompiledFrame& f, const RecordKind& kind, const RValue& id, const Local& relative,
                 const RValue& record) {
    Local path, text, file, named, line;
    ContentFile_WorkingPath(path, relative);
    if (kind.layout == RecordLayout::Pretty) {
        Builtin(f, bi::json_stringify, &text.v, record, true);
        Builtin(f, bi::file_text_open_write, &file.v, path);
        Builtin(f, bi::file_text_write_string, nullptr, file, text);
        Builtin(f, bi::file_text_close, nullptr, file);
    } else {
        Script(f, qvl_Script_json_to_file, nullptr, path, record);
    }
    if (kind.logsFullPath)
        named = path;
    else
        Add(named, id, SetText(text, ".owo"));
    Builtin(f, bi::string, &line.v, "File {0} created!", named);
    Script(f, qvl_Script_log_write, nullptr, line);
}

// Array kinds: the entry at index i is the record of id i.
void SplitArray(CompiledFrame& f, const RecordKind& kind) {
    Local table, count, id, relative, record;
    ReadTable(f, kind, table);
    f.line(4);
    Script(f, qvl_Script_size, &count.v, table);
    f.line(5);
    for (int32_t i = 0; Value_GreaterInt(&count.v, i); ++i) {
        Builtin(f, bi::string, &id.v, i);
        if (!RecordWanted(f, kind, id, relative)) continue;
        Element_Get(table, i, record);
        WriteRecord(f, kind, id, relative, record);
    }
}

// Object kinds: each member is a record, its name the record's id (a file name, so it is
// taken only when plain).
void SplitObject(CompiledFrame& f, const RecordKind& kind) {
    Local table;
    ReadTable(f, kind, table);
    f.line(5);
    ContentFile_ForEachPlainMember(f, table, [&f, &kind, &table](const Local& name) {
        Local relative, record;
        if (!RecordWanted(f, kind, name, relative)) return;
        Builtin(f, bi::variable_struct_get, &record.v, table, name);
        WriteRecord(f, kind, name, relative, record);
    });
}

// True for a member the content did not give (JSON null included).
bool IsMissing(const RValue& v) {
    return IsUndefined(v) || Value_Kind(&v) == VALUE_NULL;
}

// record.<member> := entry.<member>, or fallback (its name added to missing) when the entry
// lacks it.
void CopyOrDefault(CompiledFrame& f, const RValue& entry, const RValue& record, const char* member,
                   const RValue& fallback, std::string& missing) {
    Local name, value;
    SetText(name, member);
    Builtin(f, bi::variable_struct_get, &value.v, entry, name);
    if (IsMissing(value.v)) {
        value = fallback;
        missing += missing.empty() ? member : std::string(", ") + member;
    }
    Builtin(f, bi::variable_struct_set, nullptr, record, name, value);
}

// record.<prefix> := the entry's language section of that prefix, a section holding "" for
// a text it lacks (a new one when the entry has none).
void CopySection(CompiledFrame& f, const RValue& entry, const RValue& record, const RValue& prefix,
                 std::string& missing) {
    Local section, is_struct, empty("");
    Builtin(f, bi::variable_struct_get, &section.v, entry, prefix);
    Builtin(f, bi::is_struct, &is_struct.v, section);
    const std::string language(prefix.str->text);
    if (!is_struct.Truthy()) {
        Builtin(f, bi::json_parse, &section.v, "{}");  // a new struct
        missing += missing.empty() ? language : ", " + language;
    }
    for (const char* text : kQuestTexts) {
        std::string lacking;
        CopyOrDefault(f, section, section, text, empty, lacking);
        if (!lacking.empty() && is_struct.Truthy())
            missing += (missing.empty() ? "" : ", ") + language + "." + lacking;
    }
    Builtin(f, bi::variable_struct_set, nullptr, record, prefix, section);
}

// Writes quest id's record file rebuilt into record: the four language sections, MAIN, NPC
// and LVL, each member the entry lacks given its default ("" for texts, 0 for MAIN and LVL)
// with one warning, so that every file parses. An id the table does not hold is skipped
// with a warning.
void WriteQuest(CompiledFrame& f, const Local& table, const Local& id, const Local& relative, const Local& record) {
    Local entry, is_struct, prefix, line, text, empty(""), zero(0.0);
    Builtin(f, bi::variable_struct_get, &entry.v, table, id);
    Builtin(f, bi::is_struct, &is_struct.v, entry);
    if (!is_struct.Truthy()) {
        Builtin(f, bi::string, &line.v, "Quest {0} is not in the content: no record file", id);
        Script(f, qvl_Script_log_warning, nullptr, line);
        return;
    }
    std::string missing;
    f.line(6);
    for (int32_t j = 0; j < kQuestLanguages; ++j) {
        Script(f, qvl_Script_language_get_prefix, &prefix.v, j);
        CopySection(f, entry, record, prefix, missing);
    }
    f.line(7);
    CopyOrDefault(f, entry, record, "MAIN", zero, missing);
    CopyOrDefault(f, entry, record, "NPC", empty, missing);
    CopyOrDefault(f, entry, record, "LVL", zero, missing);
    if (!missing.empty()) {
        Builtin(f, bi::string, &line.v, "Quest {0} lacks {1}: written with defaults", id,
                SetText(text, missing.c_str()));
        Script(f, qvl_Script_log_warning, nullptr, line);
    }
    f.line(8);
    WriteRecord(f, kQuests, id, relative, record);
}

// A splitter's compiled function: its frame, then split over the kind.
RValue* RunSplitter(const char* name, QVL_PARAMS, void (*split)(CompiledFrame&, const RecordKind&),
                    const RecordKind& kind) {
    CompiledFrame f(name, self, other, result, argc, args, 0);
    split(f, kind);
    return result;
}

}  // namespace

// import_enemies(), import_items(), import_artifacts(), import_skills(): a record file per
// entry of their array, DATA/<KIND>/<index>.owo; import_texts(), import_choices(): one per
// member, DATA/DIALOGS/<text id>.owo and DATA/CHOICES/<choice id>.owo.
RValue* qvl_Script_import_enemies(QVL_PARAMS) {
    return RunSplitter("qvl_Script_import_enemies", self, other, result, argc, args, SplitArray, kEnemies);
}
RValue* qvl_Script_import_items(QVL_PARAMS) {
    return RunSplitter("qvl_Script_import_items", self, other, result, argc, args, SplitArray, kItems);
}
RValue* qvl_Script_import_artifacts(QVL_PARAMS) {
    return RunSplitter("qvl_Script_import_artifacts", self, other, result, argc, args, SplitArray, kArtifacts);
}
RValue* qvl_Script_import_skills(QVL_PARAMS) {
    return RunSplitter("qvl_Script_import_skills", self, other, result, argc, args, SplitArray, kSkills);
}
RValue* qvl_Script_import_texts(QVL_PARAMS) {
    return RunSplitter("qvl_Script_import_texts", self, other, result, argc, args, SplitObject, kTexts);
}
RValue* qvl_Script_import_choices(QVL_PARAMS) {
    return RunSplitter("qvl_Script_import_choices", self, other, result, argc, args, SplitObject, kChoices);
}

// import_quests(): DATA/QUESTS/<id>.owo for the quest ids 0 to 99, each rebuilt with only the
// members its reader takes. One struct serves every quest: each pass sets all seven members.
RValue* qvl_Script_import_quests(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_import_quests", self, other, result, argc, args, 0);
    Local table, record, id, relative;
    ReadTable(f, kQuests, table);
    f.line(4);
    Builtin(f, bi::json_parse, &record.v, "{}");  // a new struct
    f.line(5);
    for (int32_t i = 0; i < kQuestCount; ++i) {
        Builtin(f, bi::string, &id.v, i);
        if (RecordWanted(f, kQuests, id, relative)) WriteQuest(f, table, id, relative, record);
    }
    return result;
}
