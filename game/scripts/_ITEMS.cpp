// Script asset _ITEMS, its table part: the item records read from their files
// (DATA/ITEMS/<id>.owo under the working directory), the table of the 242 items that the
// main controller keeps in `items_list`, the lookup of one entry and the kind numbers. The
// asset's stat and weapon-level scripts are in _ITEMS_stats.cpp, its kinds and presentation
// in _ITEMS_kinds.cpp; its top-level body here binds all eighteen.
#include <set>
#include <string>

#include "items.h"
#include "objects.h"

namespace {

constexpr double kNoRecord = -4;

// The kind names of the record files, kind number i + 1 at i; anything else is kind 0.
const char* const kKindNames[12] = {"SWORD",      "DAGGER", "AXE",    "HAMMER",   "PROJECTILE", "BOW",
                                    "CON-FOOD",   "CON-POTION", "SHIELD", "KEY-ITEM", "CLOAK", "AMULET"};

// self.members[i] := argument i, for a constructor's plain members.
void SetFromArguments(CompiledFrame& f, std::initializer_list<const SlotRef*> members) {
    int i = 0;
    for (const SlotRef* member : members) Member_Set(f.self, *member, f.arg(i++));
}

// The ids warned about since the table was built, by their text.
std::set<std::string>& Warned() {
    static std::set<std::string> warned;
    return warned;
}

// out := member name of parsed (undefined when parsed is no struct or lacks it).
void Field(CompiledFrame& f, const RValue& parsed, const char* name, Local& out) {
    Value_SetUndefined(&out.v);
    if (Struct_Of(parsed) == nullptr) return;
    Local key;
    Value_SetString(&key.v, name);
    Builtin(f, bi::variable_struct_get, &out.v, parsed, key);
}

// A group of the record file (NAME, DESC, HEAL, BOOST_STAT, BOOST_TIME): its members, each
// undefined when the group is missing or no object; false then.
bool Group(CompiledFrame& f, const RValue& parsed, const char* group, std::initializer_list<const char*> members,
           Local* out) {
    Local g;
    Field(f, parsed, group, g);
    for (const char* member : members) Field(f, g, member, *out++);
    return Struct_Of(g) != nullptr;
}

// out := the file's parsed JSON. The file is closed before the text is parsed, so a file
// that does not parse ends in the parser's error without leaving its handle open.
void ReadJson(CompiledFrame& f, const RValue& path, Local& out) {
    Local file, text;
    Builtin(f, bi::file_text_open_read, &file.v, path);
    Script(f, qvl_Script_file_text_read_whole, &text.v, file);
    Builtin(f, bi::file_text_close, nullptr, file);
    Builtin(f, bi::json_parse, &out.v, text);
}

}  // namespace

namespace items {

bool Record(CompiledFrame& f, const RValue& id, Local& out) {
    Value_SetUndefined(&out.v);
    const uint32_t kind = Value_Kind(&id);
    const bool number = kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64;
    if (number && Value_GreaterEqualInt(&id, 0) && Value_LessInt(&id, kCount)) {
        Script(f, qvl_Script_item_get_data, &out.v, id);
        if (Struct_Of(out) != nullptr) return true;
        Value_SetUndefined(&out.v);
    }
    Local text;
    Builtin(f, bi::string, &text.v, id);
    if (Warned().insert(Value_Kind(&text.v) == VALUE_STRING ? text.v.str->text : "").second)
        Script(f, qvl_Script_log_warning, nullptr, "Item", text, "has no record: its stats read as empty");
    return false;
}

void ForgetWarnings() { Warned().clear(); }

RValue* AssetOr(CompiledFrame& f, const RValue& name, int32_t type, double fallback) {
    if (Value_Kind(&name) == VALUE_STRING) {
        Local found;
        Builtin(f, bi::asset_get_type, &found.v, name);
        if (Value_EqualsInt(&found.v, type)) return Builtin(f, bi::asset_get_index, f.result, name);
    }
    return Return(f, Local(fallback));
}

}  // namespace items

RValue* qvl_GlobalScript__ITEMS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__ITEMS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::item_get_kind_group, qvl_Script_item_get_kind_group);
    BindMethod(gv::item_get_sprite, qvl_Script_item_get_sprite);
    BindMethod(gv::item_get_sfx, qvl_Script_item_get_sfx);
    BindMethod(gv::item_get_stat, qvl_Script_item_get_stat);
    BindMethod(gv::item_get_stats, qvl_Script_item_get_stats);
    BindMethod(gv::item_get_projectile_object, qvl_Script_item_get_projectile_object);
    BindMethod(gv::item_get_type_colour, qvl_Script_item_get_type_colour);
    BindMethod(gv::item_get_kind_name, qvl_Script_item_get_kind_name);
    BindMethod(gv::item_get_xp_next, qvl_Script_item_get_xp_next);
    BindMethod(gv::item_get_origin, qvl_Script_item_get_origin);
    BindMethod(gv::item_shield_get_origin, qvl_Script_item_shield_get_origin);
    BindMethod(gv::item_set_stat_by_lvl, qvl_Script_item_set_stat_by_lvl);
    BindMethod(gv::item_set_kind, qvl_Script_item_set_kind);
    BindMethod(gv::item_add_xp, qvl_Script_item_add_xp);
    BindMethod(gv::item_set_list, qvl_Script_item_set_list);
    BindMethod(gv::item_get_struct, qvl_Script_item_get_struct);
    BindMethod(gv::item_get_data, qvl_Script_item_get_data);
    BindMethod(gv::item_get_recoil_time, qvl_Script_item_get_recoil_time);
    return result;
}

// LocalizedText(ESP, ENG) constructor: a text in the two languages the records hold.
RValue* qvl_Script_LocalizedText(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_LocalizedText", self, other, result, argc, args, 2,
                    sr::qvl_Script_LocalizedText.id);
    f.line(1);
    SetFromArguments(f, {&mv::ESP, &mv::ENG});
    return result;
}

// ItemHeal(HP, STA, STAT) constructor: what a consumable restores.
RValue* qvl_Script_ItemHeal(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_ItemHeal", self, other, result, argc, args, 3, sr::qvl_Script_ItemHeal.id);
    f.line(1);
    SetFromArguments(f, {&mv::HP, &mv::STA, &mv::STAT});
    return result;
}

// ItemBoost(STR, DEF, CON, LCK) constructor: boost amounts or their durations.
RValue* qvl_Script_ItemBoost(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_ItemBoost", self, other, result, argc, args, 4, sr::qvl_Script_ItemBoost.id);
    f.line(1);
    SetFromArguments(f, {&mv::STR, &mv::DEF, &mv::CON, &mv::LCK});
    return result;
}

// ItemRecord(29 values) constructor: names and descriptions (ESP, ENG), SPECIAL, TYPE, KIND,
// SFX, TIER, THROW, BUY, SELL, the six stats, HEAL's three, then BOOST_STAT's and
// BOOST_TIME's four; a value not given leaves its member undefined.
RValue* qvl_Script_ItemRecord(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_ItemRecord", self, other, result, argc, args, 29, sr::qvl_Script_ItemRecord.id);
    Local part;
    f.line(1);
    NewStruct(f, &part.v, sr::qvl_Script_LocalizedText, f.arg(0), f.arg(1));
    Member_Set(f.self, mv::NAME, part);
    NewStruct(f, &part.v, sr::qvl_Script_LocalizedText, f.arg(2), f.arg(3));
    Member_Set(f.self, mv::DESC, part);
    f.line(2);
    const SlotRef* const plain[14] = {&mv::SPECIAL, &mv::TYPE, &mv::KIND, &mv::SFX, &mv::TIER,
                                      &mv::THROW,   &mv::BUY,  &mv::SELL, &mv::STR, &mv::DEF,
                                      &mv::CON,     &mv::LCK,  &mv::STA,  &mv::SPD};
    for (int i = 0; i < 14; ++i) Member_Set(f.self, *plain[i], f.arg(4 + i));
    f.line(3);
    NewStruct(f, &part.v, sr::qvl_Script_ItemHeal, f.arg(18), f.arg(19), f.arg(20));
    Member_Set(f.self, mv::HEAL, part);
    NewStruct(f, &part.v, sr::qvl_Script_ItemBoost, f.arg(21), f.arg(22), f.arg(23), f.arg(24));
    Member_Set(f.self, mv::BOOST_STAT, part);
    NewStruct(f, &part.v, sr::qvl_Script_ItemBoost, f.arg(25), f.arg(26), f.arg(27), f.arg(28));
    Member_Set(f.self, mv::BOOST_TIME, part);
    return result;
}

// item_set_kind(name): the kind number of a record file's kind name (texts compared by
// content, case included); 0 for any other value.
RValue* qvl_Script_item_set_kind(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_set_kind", self, other, result, argc, args, 1);
    Local name;
    f.line(1);
    int64_t kind = 0;
    for (int i = 0; i < 12 && kind == 0; ++i) {
        Value_SetString(&name.v, kKindNames[i]);
        if (Value_Equals(&f.arg(0), &name.v)) kind = i + 1;
    }
    Value_SetInt64(result, kind);
    return result;
}

// item_get_struct(id): a new ItemRecord from the item's record file, or -4 when the file
// does not exist. A file that is no JSON object, or lacks one of the groups NAME, DESC, HEAL,
// BOOST_STAT, BOOST_TIME or holds one that is no object, gives a record whose members from
// there are undefined, and one warning naming the file: the item stays usable.
RValue* qvl_Script_item_get_struct(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_struct", self, other, result, argc, args, 1);
    Local path, text, exists, parsed, kindName;
    Local v[29];
    f.line(1);
    BuiltinGlobal_Get(mv::working_directory, path);
    Builtin(f, bi::string, &text.v, f.arg(0));
    Add(path, path, Local("DATA/ITEMS/"));
    Add(path, path, text);
    Add(path, path, Local(".owo"));
    f.line(2);
    Builtin(f, bi::file_exists, &exists.v, path);
    if (!exists.Truthy()) return Return(f, Local(kNoRecord));
    f.line(3);
    ReadJson(f, path, parsed);
    f.line(4);
    bool whole = Group(f, parsed, "NAME", {"ESP", "ENG"}, v);
    whole = Group(f, parsed, "DESC", {"ESP", "ENG"}, v + 2) && whole;
    const char* const plain[14] = {"SPECIAL",    "TYPE",      "KIND",       "SFX", "TIER", "THROWABLE", "PRICE_BUY",
                                   "PRICE_SELL", "STR",       "DEF",        "CON", "LCK",  "STA",       "SPD"};
    for (int i = 0; i < 14; ++i) Field(f, parsed, plain[i], v[4 + i]);
    kindName = v[6];
    Script(f, qvl_Script_item_set_kind, &v[6].v, kindName);
    whole = Group(f, parsed, "HEAL", {"HP", "STA", "STAT"}, v + 18) && whole;
    whole = Group(f, parsed, "BOOST_STAT", {"STR", "DEF", "CON", "LCK"}, v + 21) && whole;
    whole = Group(f, parsed, "BOOST_TIME", {"STR", "DEF", "CON", "LCK"}, v + 25) && whole;
    if (!whole) {
        Local what;
        Value_SetString(&what.v, Struct_Of(parsed) == nullptr
                                     ? "is not a JSON object:"
                                     : "lacks a group (NAME, DESC, HEAL, BOOST_STAT, BOOST_TIME):");
        Script(f, qvl_Script_log_warning, nullptr, "Item record file", path, what, "its members read as undefined");
    }
    f.line(5);
    return NewStruct(f, result, sr::qvl_Script_ItemRecord, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                     v[9], v[10], v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21],
                     v[22], v[23], v[24], v[25], v[26], v[27], v[28]);
}

// item_set_list(): a new list whose entry i is item_get_struct(i), for the ids 0 to 241.
RValue* qvl_Script_item_set_list(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_set_list", self, other, result, argc, args, 0);
    Local list, record;
    f.line(1);
    items::ForgetWarnings();
    Builtin(f, bi::ds_list_create, &list.v);
    f.line(2);
    for (int32_t id = 0; id < items::kCount; ++id) {
        Script(f, qvl_Script_item_get_struct, &record.v, id);
        Builtin(f, bi::ds_list_set, nullptr, list, id, record);
    }
    f.line(3);
    return Return(f, list);
}

// item_get_data(id): entry id of the main controller's item table (undefined outside it).
RValue* qvl_Script_item_get_data(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_data", self, other, result, argc, args, 1);
    Local list;
    f.line(1);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::items_list, list);
    return Builtin(f, bi::ds_list_find_value, result, list, f.arg(0));
}
