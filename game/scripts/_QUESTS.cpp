// Script asset _QUESTS: the table of the 100 quests that the main controller keeps in
// `quests_list`, read once from the record files DATA/QUESTS/<id>.owo, and the questions the
// quest page and the quest banner ask of it. A quest's progress lives apart, in the global
// array `flags_quests` (-1 not started, 0 up to 1 the share done, 1 completed).
//
// Quest ids run from 0 to 99: an id outside them (or past the end of `flags_quests`) is
// refused with a warning, so `flags_quests` never grows and no record is looked up there.
#include <string_view>

#include "content_files.h"
#include "game_assets.h"
#include "objects.h"
#include "qvl.h"

namespace {

constexpr int32_t kQuestCount = 100;
constexpr double kNoRecord = -4;
// The default of quests_get_id_all's arguments: no state, no order, no main flag.
constexpr double kAny = -4;
// Progress is ordered to two decimals.
constexpr double kProgressStep = 0.01;

// out := the global flags_quests.
RValue* QuestFlags(Local& out) {
    return Global_Get(gv::flags_quests, out);
}

// True when id names a quest (a number from 0 to 99, within flags_quests when that is
// given); otherwise a warning names the script and the id.
bool IsQuestId(CompiledFrame& f, const RValue& id, const char* script, const RValue* flags = nullptr) {
    const uint32_t kind = Value_Kind(&id);
    if (kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64) {
        const double v = Value_AsReal(&id);
        const bool inFlags = flags == nullptr || (Value_Kind(flags) == VALUE_ARRAY && v < flags->arr->length);
        if (v >= 0 && v < kQuestCount && inFlags) return true;
    }
    Local line, name;
    Value_SetString(&name.v, script);
    Builtin(f, bi::string, &line.v, "{0}: no quest {1} (quest ids run from 0 to 99)", name, id);
    Script(f, qvl_Script_log_warning, nullptr, line);
    return false;
}

// True when key is the text name.
bool IsKey(const RValue& key, std::string_view name) {
    return Value_Kind(&key) == VALUE_STRING && key.str != nullptr && key.str->text != nullptr &&
           std::string_view(key.str->text) == name;
}

// out := the progress of quest id, as flags_quests holds it.
void Progress(Local& flags, const RValue& id, Local& out) {
    Element_Get(flags, Value_AsInt32(&id), out);
}

}  // namespace

RValue* qvl_GlobalScript__QUESTS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__QUESTS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::quests_set_list, qvl_Script_quests_set_list);
    BindMethod(gv::quests_get_struct, qvl_Script_quests_get_struct);
    BindMethod(gv::quests_get_data, qvl_Script_quests_get_data);
    BindMethod(gv::quests_get_id_all, qvl_Script_quests_get_id_all);
    BindMethod(gv::quests_sort, qvl_Script_quests_sort);
    BindMethod(gv::quests_filter, qvl_Script_quests_filter);
    BindMethod(gv::quest_set_value, qvl_Script_quest_set_value);
    BindMethod(gv::quest_get_tab_unlocked, qvl_Script_quest_get_tab_unlocked);
    return result;
}

// QuestText(ESP, ENG) constructor: a quest's title or description in the two languages the
// quest page reads.
RValue* qvl_Script_QuestText(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_QuestText", self, other, result, argc, args, 2, sr::qvl_Script_QuestText.id);
    f.line(1);
    Member_Set(f.self, mv::ESP, f.arg(0));
    Member_Set(f.self, mv::ENG, f.arg(1));
    return result;
}

// QuestRecord(name ESP, name ENG, desc ESP, desc ENG, NPC, LVL, MAIN) constructor.
RValue* qvl_Script_QuestRecord(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_QuestRecord", self, other, result, argc, args, 7, sr::qvl_Script_QuestRecord.id);
    Local text;
    f.line(1);
    NewStruct(f, &text.v, sr::qvl_Script_QuestText, f.arg(0), f.arg(1));
    Member_Set(f.self, mv::NAME, text);
    f.line(2);
    NewStruct(f, &text.v, sr::qvl_Script_QuestText, f.arg(2), f.arg(3));
    Member_Set(f.self, mv::DESC, text);
    f.line(3);
    Member_Set(f.self, mv::NPC, f.arg(4));
    Member_Set(f.self, mv::LVL, f.arg(5));
    Member_Set(f.self, mv::MAIN, f.arg(6));
    return result;
}

// quests_set_list(): a new list whose entry i is quests_get_struct(i), for every quest id.
RValue* qvl_Script_quests_set_list(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_quests_set_list", self, other, result, argc, args, 0);
    Local list, record;
    f.line(1);
    Builtin(f, bi::ds_list_create, &list.v);
    f.line(2);
    for (int32_t id = 0; id < kQuestCount; ++id) {
        Script(f, qvl_Script_quests_get_struct, &record.v, id);
        Builtin(f, bi::ds_list_set, nullptr, list, id, record);
    }
    f.line(3);
    return Return(f, list);
}

// quests_get_struct(id): a new QuestRecord from DATA/QUESTS/<id>.owo (its ESP and ENG
// sections, NPC, LVL, MAIN; a missing member or section gives undefined), or -4 when the
// file does not exist.
RValue* qvl_Script_quests_get_struct(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_quests_get_struct", self, other, result, argc, args, 1);
    Local data, esp, eng, values[7];
    f.line(1);
    if (!IsQuestId(f, f.arg(0), "quests_get_struct")) return Return(f, Local(kNoRecord));
    f.line(2);
    if (!ContentFile_ReadRecord(f, "QUESTS/", f.arg(0), data)) return Return(f, Local(kNoRecord));
    f.line(4);
    ContentFile_Member(f, data, "ESP", esp);
    ContentFile_Member(f, data, "ENG", eng);
    ContentFile_Member(f, esp, "NAME", values[0]);
    ContentFile_Member(f, eng, "NAME", values[1]);
    ContentFile_Member(f, esp, "DESC", values[2]);
    ContentFile_Member(f, eng, "DESC", values[3]);
    ContentFile_Member(f, data, "NPC", values[4]);
    ContentFile_Member(f, data, "LVL", values[5]);
    ContentFile_Member(f, data, "MAIN", values[6]);
    NewStruct(f, result, sr::qvl_Script_QuestRecord, values[0], values[1], values[2], values[3], values[4],
              values[5], values[6]);
    return result;
}

// quests_get_data(id, key): the record's member key (NAME and DESC in the current language).
// For a quest without a record: MAIN is 1 for the multiples of 10, else 0; any other key
// "NO INFO FROM QUEST <id>".
RValue* qvl_Script_quests_get_data(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_quests_get_data", self, other, result, argc, args, 2);
    Local list, entry, is_struct, value, prefix, rest, ten(10.0), text;
    if (!IsQuestId(f, f.arg(0), "quests_get_data")) return result;
    f.line(1);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::quests_list, list);
    Builtin(f, bi::ds_list_find_value, &entry.v, list, f.arg(0));
    f.line(2);
    Builtin(f, bi::is_struct, &is_struct.v, entry);
    if (is_struct.Truthy()) {
        Builtin(f, bi::variable_struct_get, &value.v, entry, f.arg(1));
        if (IsKey(f.arg(1), "NAME") || IsKey(f.arg(1), "DESC")) {
            Script(f, qvl_Script_language_get_prefix, &prefix.v);
            text = value;
            ContentFile_Member(f, text, prefix, value);
        }
        return Return(f, value);
    }
    if (IsKey(f.arg(1), "MAIN")) {
        f.line(3);
        rest = f.arg(0);
        Value_ModAssign(&rest.v, &ten.v);
        return Return(f, Local(Value_EqualsInt(&rest.v, 0) ? 1.0 : 0.0));
    }
    f.line(4);
    Builtin(f, bi::string, &text.v, f.arg(0));
    return Return(f, Add(value, Local("NO INFO FROM QUEST "), text));
}

// quests_get_id_all(state = -4, sort order = -4, main flag = -4): a new list of the quest
// ids whose progress floors to state (with -4 every started one), in id order, then sorted
// by progress (ascending for a true order) and kept to the quests whose MAIN equals the flag
// when those are asked for. Lists replaced on the way are destroyed.
RValue* qvl_Script_quests_get_id_all(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_quests_get_id_all", self, other, result, argc, args, 3);
    Local any(kAny), list, flags, progress, level, next;
    f.line(1);
    for (int i = 0; i < 3; ++i) Default(f, i, any);
    f.line(2);
    Builtin(f, bi::ds_list_create, &list.v);
    f.line(3);
    QuestFlags(flags);
    const bool anyState = Value_EqualsInt(&f.arg(0), static_cast<int32_t>(kAny));
    for (int32_t i = 0; i < kQuestCount; ++i) {
        Element_Get(flags, i, progress);
        bool take;
        if (anyState) {
            take = Value_GreaterInt(&progress.v, -1);
        } else {
            Builtin(f, bi::floor, &level.v, progress);
            take = Value_Equals(&level.v, &f.arg(0));
        }
        if (take) Builtin(f, bi::ds_list_add, nullptr, list, i);
    }
    f.line(4);
    if (!Value_EqualsInt(&f.arg(1), static_cast<int32_t>(kAny))) {
        Script(f, qvl_Script_quests_sort, &next.v, list, f.arg(1));
        Builtin(f, bi::ds_list_destroy, nullptr, list);
        list = next;
    }
    f.line(5);
    if (!Value_EqualsInt(&f.arg(2), static_cast<int32_t>(kAny))) {
        Script(f, qvl_Script_quests_filter, &next.v, list, f.arg(2));
        Builtin(f, bi::ds_list_destroy, nullptr, list);
        list = next;
    }
    f.line(6);
    return Return(f, list);
}

// quests_sort(list, ascending = false): a new list of the ids ordered by their progress
// rounded to two decimals, gathered in one pass per value from 0.00 to 1.00 (or back down);
// ids of equal progress keep their order, and a progress outside 0 to 1 is left out.
RValue* qvl_Script_quests_sort(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_quests_sort", self, other, result, argc, args, 2);
    Local sorted, count, flags, id, progress, rounded, hundred(100.0), p, step, last, yes;
    f.line(1);
    Default(f, 1, false);
    Builtin(f, bi::ds_list_create, &sorted.v);
    Builtin(f, bi::ds_list_size, &count.v, f.arg(0));
    const int32_t n = Value_AsInt32(&count.v);
    f.line(2);
    Value_SetBool(&yes.v, true);
    const bool ascending = Value_Equals(&f.arg(1), &yes.v);
    p = ascending ? 0.0 : 1.0;
    step = ascending ? kProgressStep : -kProgressStep;
    Add(last, Local(ascending ? 1.0 : 0.0), step);
    f.line(3);
    QuestFlags(flags);
    while (Value_NotEquals(&p.v, &last.v)) {
        for (int32_t j = 0; j < n; ++j) {
            Builtin(f, bi::ds_list_find_value, &id.v, f.arg(0), j);
            Progress(flags, id, progress);
            Builtin(f, bi::round, &rounded.v, Mul(rounded, progress, hundred));
            Div(rounded, rounded, hundred);
            if (Value_Equals(&rounded.v, &p.v)) Builtin(f, bi::ds_list_add, nullptr, sorted, id);
        }
        Add(p, p, step);
    }
    f.line(4);
    return Return(f, sorted);
}

// quests_filter(list, main flag): a new list of the ids whose MAIN equals the flag, in order.
RValue* qvl_Script_quests_filter(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_quests_filter", self, other, result, argc, args, 2);
    Local filtered, count, id, main;
    f.line(1);
    Builtin(f, bi::ds_list_create, &filtered.v);
    f.line(2);
    Builtin(f, bi::ds_list_size, &count.v, f.arg(0));
    const int32_t n = Value_AsInt32(&count.v);
    for (int32_t i = 0; i < n; ++i) {
        Builtin(f, bi::ds_list_find_value, &id.v, f.arg(0), i);
        Script(f, qvl_Script_quests_get_data, &main.v, id, "MAIN");
        if (Value_Equals(&main.v, &f.arg(1))) Builtin(f, bi::ds_list_add, nullptr, filtered, id);
    }
    f.line(3);
    return Return(f, filtered);
}

// quest_set_value(id, value, show banner = true): the quest's progress := value, after the
// quest banner (QUEST_ID and UPDATE_STATUS in place for its creation) when asked for.
RValue* qvl_Script_quest_set_value(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_quest_set_value", self, other, result, argc, args, 3);
    Local flags, vars, banner, yes;
    QuestFlags(flags);
    if (!IsQuestId(f, f.arg(0), "quest_set_value", &flags.v)) return result;
    f.line(1);
    Default(f, 2, true);
    f.line(2);
    Value_SetBool(&yes.v, true);
    if (Value_Equals(&f.arg(2), &yes.v)) {
        Builtin(f, bi::json_parse, &vars.v, "{}");  // a new struct
        Member_Set(Struct_Of(vars), mv::QUEST_ID, f.arg(0));
        Member_Set(Struct_Of(vars), mv::UPDATE_STATUS, f.arg(1));
        Builtin(f, bi::instance_create_depth, &banner.v, 0.0, 0.0, -990.0,
                static_cast<double>(game_asset::object_o_vfx_quest_update), vars);
    }
    f.line(3);
    Element_Set(flags, Value_AsInt32(&f.arg(0)), f.arg(1));
    Global_Set(gv::flags_quests, flags);
    return result;
}

// quest_get_tab_unlocked(): true when any quest has been started.
RValue* qvl_Script_quest_get_tab_unlocked(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_quest_get_tab_unlocked", self, other, result, argc, args, 0);
    Local flags, progress;
    f.line(1);
    QuestFlags(flags);
    for (int32_t i = 0; i < kQuestCount; ++i) {
        Element_Get(flags, i, progress);
        if (Value_GreaterInt(&progress.v, -1)) return ReturnBool(f, true);
    }
    f.line(2);
    return ReturnBool(f, false);
}
