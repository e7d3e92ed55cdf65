// Script asset _ARTIFACTS: the array of the 24 artifacts that the main controller keeps in
// `artifacts_list`, read once from the record files DATA/ARTIFACTS/<id>.owo with their texts
// in every language the file has, whether the player owns any (the global array `Artifact`,
// -1 not owned), and the artifact information pop-up.
//
// A record file is keyed by language first; the record by text first (NAME, DESC_SHORT,
// DESC_LONG, each a struct from language prefix to text). A language the file lacks has no
// text (undefined), and so do ids outside 0 to 23 and ids whose file was missing.
#include <algorithm>
#include <utility>

#include "code/struct.h"
#include "content_files.h"
#include "game_assets.h"
#include "objects.h"
#include "qvl.h"

namespace {

constexpr int32_t kRecords = 24;
constexpr double kNoRecord = -4;
constexpr double kPopUpDepth = -1000;

// out := the record member (NAME, DESC_SHORT or DESC_LONG) of artifact id in the current
// language; undefined for a language the record lacks or an id without a record.
RValue* Text(CompiledFrame& f, const RValue& id, const SlotRef& member, Local& out) {
    Value_SetUndefined(&out.v);
    if (!ContentFile_IsRecordId(id, kRecords)) return &out.v;
    const int32_t v = Value_AsInt32(&id);
    Local table, entry, texts, prefix;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::artifacts_list, table);
    if (Value_Kind(&table.v) != VALUE_ARRAY || v >= table.v.arr->length) return &out.v;
    Element_Get(table, v, entry);
    if (Struct_Of(entry.v) == nullptr) return &out.v;
    Member_Get(Struct_Of(entry.v), member, texts);
    Script(f, qvl_Script_language_get_prefix, &prefix.v);
    return ContentFile_Member(f, texts, prefix, out);
}

}  // namespace

RValue* qvl_GlobalScript__ARTIFACTS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__ARTIFACTS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::artifact_show_info, qvl_Script_artifact_show_info);
    BindMethod(gv::artifact_init, qvl_Script_artifact_init);
    BindMethod(gv::artifact_get_struct, qvl_Script_artifact_get_struct);
    BindMethod(gv::artifact_get_name, qvl_Script_artifact_get_name);
    BindMethod(gv::artifact_get_desc_short, qvl_Script_artifact_get_desc_short);
    BindMethod(gv::artifact_get_desc_long, qvl_Script_artifact_get_desc_long);
    BindMethod(gv::artifact_get_tab_unlocked, qvl_Script_artifact_get_tab_unlocked);
    return result;
}

// ArtifactRecord() constructor: NAME, DESC_SHORT and DESC_LONG as empty structs.
RValue* qvl_Script_ArtifactRecord(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_ArtifactRecord", self, other, result, argc, args, 0,
                    sr::qvl_Script_ArtifactRecord.id);
    Local texts;
    f.line(1);
    for (const SlotRef* member : {&mv::NAME, &mv::DESC_SHORT, &mv::DESC_LONG}) {
        Struct_Create(&texts.v);
        Member_Set(f.self, *member, texts);
    }
    return result;
}

// artifact_show_info(id): a new artifact pop-up at (0, 0), depth -1000, whose ART_ID is id.
RValue* qvl_Script_artifact_show_info(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_artifact_show_info", self, other, result, argc, args, 1);
    Local popup;
    f.line(1);
    Builtin(f, bi::instance_create_depth, &popup.v, 0.0, 0.0, kPopUpDepth,
            static_cast<double>(game_asset::object_o_GUI_info_artifact));
    f.line(2);
    Member_Set(Instance_Of(f, popup.v), mv::ART_ID, f.arg(0));
    f.line(3);
    return Return(f, popup);
}

// artifact_init(): a new array whose slot i is artifact_get_struct(i), for the ids 0 to 23.
RValue* qvl_Script_artifact_init(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_artifact_init", self, other, result, argc, args, 0);
    Local table, record;
    f.line(1);
    Builtin(f, bi::array_create, &table.v, static_cast<double>(kRecords));
    f.line(2);
    for (int32_t id = 0; id < kRecords; ++id) {
        Script(f, qvl_Script_artifact_get_struct, &record.v, id);
        Element_Set(table, id, record);
    }
    f.line(3);
    return Return(f, table);
}

// artifact_get_struct(id): a new ArtifactRecord from DATA/ARTIFACTS/<id>.owo, one text per
// language section of the file (undefined where a section lacks it), or -4 without the file.
RValue* qvl_Script_artifact_get_struct(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_artifact_get_struct", self, other, result, argc, args, 1);
    Local data, languages, count, language, section, texts, text;
    f.line(1);
    if (!ContentFile_ReadRecord(f, "ARTIFACTS/", f.arg(0), data)) return Return(f, Local(kNoRecord));
    f.line(4);
    Script(f, qvl_Script_struct_keys, &languages.v, data);
    Script(f, qvl_Script_size, &count.v, data);
    f.line(5);
    NewStruct(f, result, sr::qvl_Script_ArtifactRecord);
    const std::pair<const SlotRef*, const char*> members[] = {
        {&mv::NAME, "NAME"}, {&mv::DESC_SHORT, "DESC_SHORT"}, {&mv::DESC_LONG, "DESC_LONG"}};
    for (int32_t i = 0; Value_GreaterInt(&count.v, i); ++i) {
        Element_Get(languages, i, language);
        ContentFile_Member(f, data, language, section);
        for (const auto& [member, name] : members) {
            Member_Get(Struct_Of(*result), *member, texts);
            ContentFile_Member(f, section, name, text);
            Builtin(f, bi::variable_struct_set, nullptr, texts, language, text);
        }
    }
    return result;
}

// artifact_get_name(id), artifact_get_desc_short(id), artifact_get_desc_long(id): the text in
// the current language.
RValue* qvl_Script_artifact_get_name(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_artifact_get_name", self, other, result, argc, args, 1);
    Local text;
    f.line(1);
    return Return(f, *Text(f, f.arg(0), mv::NAME, text));
}
RValue* qvl_Script_artifact_get_desc_short(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_artifact_get_desc_short", self, other, result, argc, args, 1);
    Local text;
    f.line(1);
    return Return(f, *Text(f, f.arg(0), mv::DESC_SHORT, text));
}
RValue* qvl_Script_artifact_get_desc_long(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_artifact_get_desc_long", self, other, result, argc, args, 1);
    Local text;
    f.line(1);
    return Return(f, *Text(f, f.arg(0), mv::DESC_LONG, text));
}

// artifact_get_tab_unlocked(): true when any artifact is owned (an entry above -1).
RValue* qvl_Script_artifact_get_tab_unlocked(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_artifact_get_tab_unlocked", self, other, result, argc, args, 0);
    Local owned, state;
    f.line(1);
    Global_Get(gv::Artifact, owned);
    const int32_t n = Value_Kind(&owned.v) == VALUE_ARRAY ? std::min(owned.v.arr->length, kRecords) : 0;
    for (int32_t i = 0; i < n; ++i) {
        Element_Get(owned, i, state);
        if (Value_GreaterInt(&state.v, -1)) return ReturnBool(f, true);
    }
    f.line(2);
    return ReturnBool(f, false);
}
