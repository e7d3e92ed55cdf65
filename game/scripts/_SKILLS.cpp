// Script asset _SKILLS: the table of the 12 skills that the main controller keeps in
// `skills_list`, read once from the record files DATA/SKILLS/<id>.owo, their texts in the
// current language, and the switch of the active skill. Which skills the player owns lives
// apart, in the global array `Skill` (-1 not owned, 0 owned, 1 owned and active).
//
// A record keeps its texts in Spanish and English only; in the other languages the English
// text is shown rather than none. Skill ids run from 0 to 11: another id, or one whose record
// file was missing, has no texts (undefined), and skills_set_active refuses it with a warning
// and leaves `Skill` and the HUD as they were.
#include <string_view>

#include "content_files.h"
#include "objects.h"
#include "qvl.h"

namespace {

constexpr int32_t kRecords = 12;
constexpr double kNoRecord = -4;

// out := the table entry of id (the record, or -4), undefined when id names no skill.
RValue* Entry(CompiledFrame& f, const RValue& id, Local& out) {
    Value_SetUndefined(&out.v);
    if (!ContentFile_IsRecordId(id, kRecords)) return &out.v;
    Local list;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::skills_list, list);
    return Builtin(f, bi::ds_list_find_value, &out.v, list, id);
}

// out := the record's text member (NAME or DESC) in the current language; English for a
// language the record does not keep; undefined for an id without a record.
RValue* Text(CompiledFrame& f, const RValue& id, const SlotRef& member, Local& out) {
    Local entry, text, prefix;
    Entry(f, id, entry);
    if (Struct_Of(entry.v) == nullptr) {
        Value_SetUndefined(&out.v);
        return &out.v;
    }
    Member_Get(Struct_Of(entry.v), member, text);
    Script(f, qvl_Script_language_get_prefix, &prefix.v);
    const bool spanish = Value_Kind(&prefix.v) == VALUE_STRING && prefix.v.str != nullptr &&
                         prefix.v.str->text != nullptr && std::string_view(prefix.v.str->text) == "ESP";
    return ContentFile_Member(f, text, spanish ? "ESP" : "ENG", out);
}

// member := value on every HUD instance; nothing without one.
void SetOnHuds(CompiledFrame& f, const SlotRef& member, const RValue& value) {
    Local exists;
    Builtin(f, bi::instance_exists, &exists.v, obj::o_GUI_HUD);
    if (exists.Truthy()) Target_Set(static_cast<int32_t>(obj::o_GUI_HUD), member, value);
}

}  // namespace

RValue* qvl_GlobalScript__SKILLS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__SKILLS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::skills_set_list, qvl_Script_skills_set_list);
    BindMethod(gv::skills_get_struct, qvl_Script_skills_get_struct);
    BindMethod(gv::skills_get_data, qvl_Script_skills_get_data);
    BindMethod(gv::skills_get_name, qvl_Script_skills_get_name);
    BindMethod(gv::skills_get_desc, qvl_Script_skills_get_desc);
    BindMethod(gv::skills_set_active, qvl_Script_skills_set_active);
    return result;
}

// SkillRecord(name ESP, name ENG, desc ESP, desc ENG, COST) constructor.
RValue* qvl_Script_SkillRecord(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_SkillRecord", self, other, result, argc, args, 5, sr::qvl_Script_SkillRecord.id);
    Local text;
    f.line(1);
    NewStruct(f, &text.v, sr::qvl_Script_LocalizedText, f.arg(0), f.arg(1));
    Member_Set(f.self, mv::NAME, text);
    f.line(2);
    NewStruct(f, &text.v, sr::qvl_Script_LocalizedText, f.arg(2), f.arg(3));
    Member_Set(f.self, mv::DESC, text);
    f.line(3);
    Member_Set(f.self, mv::COST, f.arg(4));
    return result;
}

// skills_set_list(): a new list whose entry i is skills_get_struct(i), for every skill id.
RValue* qvl_Script_skills_set_list(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_skills_set_list", self, other, result, argc, args, 0);
    Local list, record;
    f.line(1);
    Builtin(f, bi::ds_list_create, &list.v);
    f.line(2);
    for (int32_t id = 0; id < kRecords; ++id) {
        Script(f, qvl_Script_skills_get_struct, &record.v, id);
        Builtin(f, bi::ds_list_set, nullptr, list, id, record);
    }
    f.line(3);
    return Return(f, list);
}

// skills_get_struct(id): a new SkillRecord from DATA/SKILLS/<id>.owo (NAME and DESC in ESP and
// ENG, COST; a missing group, language or COST gives undefined), or -4 without the file.
RValue* qvl_Script_skills_get_struct(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_skills_get_struct", self, other, result, argc, args, 1);
    Local data, name, desc, values[5];
    f.line(1);
    if (!ContentFile_ReadRecord(f, "SKILLS/", f.arg(0), data)) return Return(f, Local(kNoRecord));
    f.line(4);
    ContentFile_Member(f, data, "NAME", name);
    ContentFile_Member(f, data, "DESC", desc);
    ContentFile_Member(f, name, "ESP", values[0]);
    ContentFile_Member(f, name, "ENG", values[1]);
    ContentFile_Member(f, desc, "ESP", values[2]);
    ContentFile_Member(f, desc, "ENG", values[3]);
    ContentFile_Member(f, data, "COST", values[4]);
    return NewStruct(f, result, sr::qvl_Script_SkillRecord, values[0], values[1], values[2], values[3], values[4]);
}

// skills_get_data(id): the table entry of id (the record, or -4); undefined for another id.
RValue* qvl_Script_skills_get_data(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_skills_get_data", self, other, result, argc, args, 1);
    Local entry;
    f.line(1);
    return Return(f, *Entry(f, f.arg(0), entry));
}

// skills_get_name(id): the skill's name in the current language.
RValue* qvl_Script_skills_get_name(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_skills_get_name", self, other, result, argc, args, 1);
    Local text;
    f.line(1);
    return Return(f, *Text(f, f.arg(0), mv::NAME, text));
}

// skills_get_desc(id): the skill's description in the current language.
RValue* qvl_Script_skills_get_desc(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_skills_get_desc", self, other, result, argc, args, 1);
    Local text;
    f.line(1);
    return Return(f, *Text(f, f.arg(0), mv::DESC, text));
}

// skills_set_active(id, force = false): every owned skill becomes owned and not active and the
// HUD's skill countdown 0; then, when the skill is owned or forced, it becomes active and every
// HUD shows its id, name and cost. An id without a record changes nothing and is logged.
RValue* qvl_Script_skills_set_active(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_skills_set_active", self, other, result, argc, args, 2);
    Local entry, skills, state, name, cost;
    f.line(1);
    Default(f, 1, false);
    Entry(f, f.arg(0), entry);
    Global_Get(gv::Skill, skills);
    if (Struct_Of(entry.v) == nullptr || Value_Kind(&skills.v) != VALUE_ARRAY) {
        Local line;
        Builtin(f, bi::string, &line.v, "skills_set_active: no skill {0} (skill ids run from 0 to 11)", f.arg(0));
        Script(f, qvl_Script_log_warning, nullptr, line);
        return result;
    }
    const int32_t id = Value_AsInt32(&f.arg(0));
    f.line(2);
    for (int32_t i = 0; i < skills.v.arr->length; ++i) {
        Element_Get(skills, i, state);
        Element_Set(skills, i, Local(Value_GreaterInt(&state.v, -1) ? 0.0 : -1.0));
    }
    Global_Set(gv::Skill, skills);
    SetOnHuds(f, mv::skill_time, Local(0.0));
    f.line(3);
    if (id >= skills.v.arr->length) return result;
    Element_Get(skills, id, state);
    if (!Value_GreaterInt(&state.v, -1) && !Value_AsBool(&f.arg(1))) return result;
    Element_Set(skills, id, Local(1.0));
    Global_Set(gv::Skill, skills);
    SetOnHuds(f, mv::skill_active, Local(static_cast<double>(id)));
    Script(f, qvl_Script_skills_get_name, &name.v, id);
    SetOnHuds(f, mv::skill_name, name);
    Member_Get(Struct_Of(entry.v), mv::COST, cost);
    SetOnHuds(f, mv::skill_cost, cost);
    return result;
}
