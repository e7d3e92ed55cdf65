// Script asset _ITEMS, its stat part: every question about an item goes through
// item_get_stat, which answers texts in the current language, the six combat stats at the
// item's weapon level, the attack sound, and any other member as stored. Weapon levels (1 to
// 5) and their XP live in the save arrays WPN_LV and WPN_XP; item_add_xp raises them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game_assets.h"
#include "items.h"
#include "objects.h"

namespace {

constexpr double kDefaultSound = 44;  // the default attack sound of the game's data
constexpr double kTopLevel = 5;

bool IsNumber(const RValue& v) {
    const uint32_t kind = Value_Kind(&v);
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

bool IsText(const RValue& key, const char* text) {
    return Value_Kind(&key) == VALUE_STRING && std::strcmp(key.str->text, text) == 0;
}

// The stat keys whose answer goes through the weapon-level rule, and the stat they read.
const char* LevelledStat(const RValue& key) {
    static const char* const kSame[6] = {"STR", "DEF", "CON", "LCK", "STA", "SPD"};
    for (const char* stat : kSame)
        if (IsText(key, stat)) return stat;
    if (IsText(key, "STA_COST")) return "STA";
    if (IsText(key, "SPD_COST")) return "SPD";
    return nullptr;
}

// out := member name of value (undefined when value is no struct or lacks it).
void MemberOf(CompiledFrame& f, const RValue& value, const RValue& name, Local& out) {
    Value_SetUndefined(&out.v);
    if (Struct_Of(value) != nullptr && Value_Kind(&name) == VALUE_STRING)
        Builtin(f, bi::variable_struct_get, &out.v, value, name);
}

// What item_get_stat answers for an id without a record: texts empty, stats 0, the default
// sound, anything else undefined.
RValue* NoRecordAnswer(CompiledFrame& f, const RValue& key) {
    if (IsText(key, "NAME") || IsText(key, "DESC")) return Return(f, Local(""));
    if (LevelledStat(key) != nullptr) return Return(f, Local(0.0));
    if (IsText(key, "SFX")) return Return(f, Local(kDefaultSound));
    return f.result;
}

// The unrounded stat at level L (1 to 5) of stored value v and tier; NaN for a divisor of 0.
double StatAtLevel(const char* stat, double v, double tier, double L) {
    const bool up = L > 1;
    const double a = std::fabs(v);
    if (std::strcmp(stat, "STR") == 0) return up ? v + std::sqrt(2 * L * tier * a) / (6 - tier) : v;
    if (std::strcmp(stat, "DEF") == 0)
        return v + (up ? std::sqrt(a * tier / (6 - L)) : 0) + (v != 0 ? tier * std::sqrt(L) / a : 0);
    if (std::strcmp(stat, "CON") == 0) return up ? v + L / (6 - tier) + std::sqrt(std::fabs(v * tier) * 0.25) : v;
    if (std::strcmp(stat, "LCK") == 0) return up ? v + tier * std::sqrt(L) / (6 - tier) : v;
    if (std::strcmp(stat, "STA") == 0) return up ? v * (std::sqrt(L) / L) : v;
    return up ? v + std::sqrt(std::fabs(v / 2) * tier * L) / (6 - L) : v;  // SPD
}

// A divisor of the rule that is 0: 6 - tier, for the stats that divide by it above level 1.
bool DividesByZero(const char* stat, double tier, double L) {
    const bool byTier = std::strcmp(stat, "STR") == 0 || std::strcmp(stat, "CON") == 0 || std::strcmp(stat, "LCK") == 0;
    return byTier && L > 1 && tier == 6;
}

// global[index] := value.
void SetElementOf(const SlotRef& global, int32_t index, const RValue& value) {
    Local array;
    Global_Get(global, array);
    Element_Set(array, index, value);
    Global_Set(global, array);
}

}  // namespace

// item_get_stat(id, key): "NAME" and "DESC" in the current language; "STR", "DEF", "CON",
// "LCK", "STA", "SPD" (and "STA_COST", "SPD_COST", the same as "STA", "SPD") at the item's
// weapon level; "SFX" the attack sound; an array of keys the member path; any other text the
// member as stored. An id without a record answers "" for texts, 0 for the stats, the
// default sound for "SFX" and undefined otherwise.
RValue* qvl_Script_item_get_stat(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_stat", self, other, result, argc, args, 2);
    const RValue& id = f.arg(0);
    const RValue& key = f.arg(1);
    Local record, value, prefix, tier;
    f.line(1);
    if (!items::Record(f, id, record)) return NoRecordAnswer(f, key);
    f.line(2);
    if (IsText(key, "NAME") || IsText(key, "DESC")) {
        MemberOf(f, record, key, value);
        Script(f, qvl_Script_language_get_prefix, &prefix.v);
        Local text;
        MemberOf(f, value, prefix, text);
        return Return(f, text);
    }
    f.line(3);
    if (const char* stat = LevelledStat(key)) {
        Local name;
        Value_SetString(&name.v, stat);
        MemberOf(f, record, name, value);
        Member_Get(Struct_Of(record), mv::TIER, tier);
        return Script(f, qvl_Script_item_set_stat_by_lvl, result, id, name, value, tier);
    }
    f.line(4);
    if (IsText(key, "SFX")) return Script(f, qvl_Script_item_get_sfx, result, id);
    f.line(5);
    if (Value_Kind(&key) == VALUE_ARRAY) {
        const int32_t n = key.arr != nullptr ? key.arr->length : 0;
        if (n == 0) return result;  // no first member to read: undefined
        Local step;
        MemberOf(f, record, key.arr->elements[0], value);
        for (int32_t i = 1; i < n; ++i) {
            MemberOf(f, value, key.arr->elements[i], step);
            value = step;
        }
        return Return(f, value);
    }
    f.line(6);
    MemberOf(f, record, key, value);
    return Return(f, value);
}

// item_get_stats(id, keys): a new array, entry i = item_get_stat(id, keys[i]).
RValue* qvl_Script_item_get_stats(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_stats", self, other, result, argc, args, 2);
    Local count, answers, key, answer;
    f.line(1);
    Builtin(f, bi::array_length, &count.v, f.arg(1));
    Builtin(f, bi::array_create, &answers.v, count, 0.0);
    f.line(2);
    const int32_t n = Value_AsInt32(&count.v);
    for (int32_t i = 0; i < n; ++i) {
        Element_Get(f.argRef(1), i, key);
        Script(f, qvl_Script_item_get_stat, &answer.v, f.arg(0), key);
        Element_Set(answers.v, i, answer);
    }
    return Return(f, answers);
}

// item_set_stat_by_lvl(id, stat, v, tier = 3, level = WPN_LV[id]): the stat at that level
// (clamped to 1..5) by the square-root curves of its tier. A tier of 6 makes a divisor 0:
// the stored value is answered instead of a non-finite number. A stored value that is no
// number answers 0; a tier that is no number, the stored value.
RValue* qvl_Script_item_set_stat_by_lvl(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_set_stat_by_lvl", self, other, result, argc, args, 5);
    const RValue& stored = f.arg(2);
    Local three(3.0), level, levels, raw;
    f.line(1);
    const RValue& tier = argc > 3 ? f.arg(3) : three.v;
    f.line(2);
    if (argc > 4) {
        level = f.arg(4);
    } else {
        Global_Get(gv::WPN_LV, levels);
        Element_Get(levels, Value_AsInt32(&f.arg(0)), level);
    }
    const double L = std::clamp(level.Real(), 1.0, kTopLevel);
    f.line(4);
    const char* stat = LevelledStat(f.arg(1));
    if (stat == nullptr || IsText(f.arg(1), "STA_COST") || IsText(f.arg(1), "SPD_COST")) {
        Local name, line;
        Builtin(f, bi::string, &name.v, f.arg(1));
        Add(line, Local("Attempt to load an unexistent stat \""), name);
        Add(line, line, Local("\" on item_set_stat_by_lvl()."));
        Script(f, qvl_Script_log_warning, nullptr, line);
        return Return(f, Local(0.0));
    }
    if (!IsNumber(stored)) return Return(f, Local(0.0));
    if (!IsNumber(tier) || DividesByZero(stat, Value_AsReal(&tier), L)) return Return(f, stored);
    raw = StatAtLevel(stat, Value_AsReal(&stored), Value_AsReal(&tier), L);
    const bool ceil = std::strcmp(stat, "CON") == 0 || std::strcmp(stat, "STA") == 0;
    const bool floor = std::strcmp(stat, "SPD") == 0;
    return Builtin(f, ceil ? bi::ceil : floor ? bi::floor : bi::round, result, raw);
}

// item_get_xp_next(id): WPN_LV[id] x (tier x 20), the XP that ends the item's level; 0 for
// an item without a numeric tier (no record), which item_add_xp then leaves alone.
RValue* qvl_Script_item_get_xp_next(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_xp_next", self, other, result, argc, args, 1);
    Local tier, levels, level, need;
    f.line(1);
    Script(f, qvl_Script_item_get_stat, &tier.v, f.arg(0), "TIER");
    if (!IsNumber(tier)) return Return(f, Local(0.0));
    Global_Get(gv::WPN_LV, levels);
    Element_Get(levels, Value_AsInt32(&f.arg(0)), level);
    Mul(need, tier, Local(20.0));
    return Return(f, Mul(need, level, need));
}

// item_add_xp(id, amount): the item gains XP; reaching its threshold raises its level by one
// (whatever the amount), keeps as XP what it lacked before this gain, shows the level-up
// effect on the player and, outside room 0, refreshes the HUD slots and the player's totals.
// Item 0, items at level 5 and up, and ids without a record gain nothing.
RValue* qvl_Script_item_add_xp(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_add_xp", self, other, result, argc, args, 2);
    const RValue& id = f.arg(0);
    Local record, levels, experience, lv, xp, next, sum, player, x, y, made, room;
    f.line(1);
    if (!Value_GreaterInt(&id, 0) || !items::Record(f, id, record)) return result;
    const int32_t index = Value_AsInt32(&id);
    Global_Get(gv::WPN_LV, levels);
    Element_Get(levels, index, lv);
    Global_Get(gv::WPN_XP, experience);
    Element_Get(experience, index, xp);
    f.line(2);
    if (!Value_LessReal(&lv.v, kTopLevel)) return result;
    f.line(3);
    Script(f, qvl_Script_item_get_xp_next, &next.v, id);
    if (!Value_GreaterInt(&next.v, 0)) return result;
    f.line(4);
    Add(sum, xp, f.arg(1));
    if (Value_Less(&sum.v, &next.v)) {
        SetElementOf(gv::WPN_XP, index, sum);
        return result;
    }
    f.line(5);
    SetElementOf(gv::WPN_XP, index, Sub(sum, next, xp));
    SetElementOf(gv::WPN_LV, index, Add(sum, lv, Local(1.0)));
    // The effect stands at the player; with no player in the room (a new game's set-up)
    // there is nowhere to show it.
    Builtin(f, bi::instance_exists, &player.v, obj::parent_Player);
    if (player.Truthy()) {
        Target_Get(static_cast<int32_t>(obj::parent_Player), mv::x, x);
        Target_Get(static_cast<int32_t>(obj::parent_Player), mv::y, y);
        Builtin(f, bi::instance_create_depth, &made.v, x, y, -25.0,
                static_cast<double>(game_asset::object_o_vfx_levelup_item));
    }
    BuiltinGlobal_Get(mv::room, room);
    if (!Value_EqualsInt(&room.v, 0)) {
        Script(f, qvl_Script_HUD_update_items, nullptr);
        Script(f, qvl_Script_HUD_update_equip, nullptr);
        Script(f, qvl_Script_player_update_stats, nullptr);
    }
    return result;
}

// item_get_sfx(id): the sound asset named by the record's SFX; the default attack sound for
// a name that is no sound, a missing name, or an id without a record.
RValue* qvl_Script_item_get_sfx(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_sfx", self, other, result, argc, args, 1);
    Local record, name;
    f.line(1);
    if (!items::Record(f, f.arg(0), record)) return Return(f, Local(kDefaultSound));
    Member_Get(Struct_Of(record), mv::SFX, name);
    f.line(2);
    return items::AssetOr(f, name, 2, kDefaultSound);
}
