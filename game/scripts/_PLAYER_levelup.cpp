// Script asset _PLAYER, the player's progression: experience gained levels the player up as
// long as the total reaches the next threshold, and each level grows the base stats by fixed
// formulas, looks up the next threshold and is shown once per call (shake, shader flash,
// effect and sound) and logged.
//
// The level cap is tested before every level, not once per call: a call for several levels
// near the cap stops at 99 instead of passing it. Level 99's threshold lies outside the
// experience grid, whose bounds-checked read gives undefined, so from there experience only
// adds up.
#include <algorithm>
#include <cmath>

#include "game_assets.h"
#include "objects.h"
#include "player.h"
#include "player_character.h"
#include "qvl.h"

namespace {

constexpr double kPlayer = game_asset::object_parent_Player;
constexpr double kLevelUpEffect = game_asset::object_o_vfx_levelup;
constexpr double kHud = game_asset::object_o_GUI_HUD;
constexpr double kLevelUpSound = game_asset::sound_snd_levelup;
constexpr double kMaxLevel = 99;
constexpr double kHpCap = 9999, kStatCap = 999, kSpeedCap = 200;
// The speed a level adds, 50/93 as a double.
constexpr double kSpeedGrowth = 0.5376344086021505;

// The player's flash, invulnerability and, unless one is showing, the effect and its sound.
void ShowOnPlayer(CompiledFrame& f) {
    Local exists, player, made, yes;
    Builtin(f, bi::instance_exists, &exists.v, kPlayer);
    if (!exists.Truthy()) return;
    Builtin(f, bi::instance_find, &player.v, kPlayer, 0.0);
    QBObjectBase* p = Instance_Of(f, player);
    Member_Set(p, mv::is_level_up, SetBool(yes, true));
    Member_Set(p, mv::lvl_up_shader_t, Local(player_character::RoomSpeed() * 2.5));
    Member_Set(p, mv::iframes, Local(player_character::RoomSpeed() * 1.66));
    Builtin(f, bi::instance_exists, &exists.v, kLevelUpEffect);
    if (exists.Truthy()) return;
    Script(f, qvl_Script_sfx_play, nullptr, kLevelUpSound, 0.75);
    Builtin(f, bi::instance_create_depth, &made.v, player::Real(p, mv::x), player::Real(p, mv::y), -25.0,
            kLevelUpEffect);
}

// One level: the level, hit points, stamina and base stats grow, and the next threshold is read.
void GrowOneLevel(CompiledFrame& f, const RValue& record) {
    QBObjectBase* other = player::Part(record, mv::OTHER);
    QBObjectBase* base = player::Part(record, mv::BASE);
    QBObjectBase* total = player::Part(record, mv::TOTAL);
    const double level = player::Real(other, mv::LVL) + 1;
    Member_Set(other, mv::LVL, Local(level));
    const double maxHp = std::min(player::Real(total, mv::HP) + 15, kHpCap);
    Member_Set(total, mv::HP, Local(maxHp));
    Member_Set(base, mv::HP, Local(std::min(player::Real(base, mv::HP) + 15, maxHp)));
    Member_Set(base, mv::STA, Local(std::min(player::Real(total, mv::STA) + 5, kHpCap)));
    // The runtime's round: halves to even.
    const auto round = [](double v) { return std::nearbyint(v); };
    Member_Set(base, mv::STR,
               Local(std::min(round(player::Real(base, mv::STR) + 2 * round(level + 3) / 10), kStatCap)));
    Member_Set(base, mv::DEF, Local(std::min(round(player::Real(base, mv::DEF) + 1.75 * level / 20), kStatCap)));
    Member_Set(base, mv::CON,
               Local(std::min(round(player::Real(base, mv::CON) + std::sqrt(level / 15)), kStatCap)));
    Member_Set(base, mv::LCK,
               Local(std::min(round(player::Real(base, mv::LCK) + 5.675 * level / (std::ceil(level / 10) * 10)),
                              kStatCap)));
    Member_Set(base, mv::SPD,
               Local(std::min(round((player::Real(base, mv::SPD) + kSpeedGrowth) * 100) / 100, kSpeedCap)));
    Local grid, next;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::player_xp_grid, grid);
    Builtin(f, bi::ds_grid_get, &next.v, grid, 1.0, level);
    Member_Set(other, mv::XP_NEXT, next);
}

// "<label> <value>" or "<label> <value> / <maximum>".
void LogStat(CompiledFrame& f, const char* label, QBObjectBase* part, const SlotRef& stat,
             QBObjectBase* maxPart = nullptr, const SlotRef* maxStat = nullptr) {
    Local value, text, limit, name;
    Value_SetString(&name.v, label);
    Member_Get(part, stat, value);
    Builtin(f, bi::string, &text.v, value);
    if (maxPart != nullptr) {
        Member_Get(maxPart, *maxStat, value);
        Builtin(f, bi::string, &limit.v, value);
        Add(text, text, Local(" / "));
        Add(text, text, limit);
    }
    Script(f, qvl_Script_log_write, nullptr, name, text);
}

void LogLevelUp(CompiledFrame& f, const RValue& record) {
    QBObjectBase* other = player::Part(record, mv::OTHER);
    QBObjectBase* base = player::Part(record, mv::BASE);
    QBObjectBase* total = player::Part(record, mv::TOTAL);
    Script(f, qvl_Script_log_write, nullptr, "*** PLAYER LEVEL UP ***");
    Script(f, qvl_Script_log_write, nullptr, "\tNew stats", "***");
    LogStat(f, "\tLVL:", other, mv::LVL);
    LogStat(f, "\tHP :", base, mv::HP, total, &mv::HP);
    LogStat(f, "\tSTA:", base, mv::STA, total, &mv::STA);
    LogStat(f, "\tSTR:", base, mv::STR);
    LogStat(f, "\tDEF:", base, mv::DEF);
    LogStat(f, "\tCON:", base, mv::CON);
    LogStat(f, "\tLCK:", base, mv::LCK);
    LogStat(f, "\tSPD:", base, mv::SPD);
    LogStat(f, "\tEXP:", other, mv::XP, other, &mv::XP_NEXT);
    Script(f, qvl_Script_log_write, nullptr, "*** *** ***");
}

}  // namespace

// player_add_xp(amount = 0): the experience added, after a level-up for every threshold the
// new total reaches (the log shows the total before the gain); the HUD highlights it.
RValue* qvl_Script_player_add_xp(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_add_xp", self, other, result, argc, args, 1);
    Local record, next;
    Default(f, 0, Local(0.0));
    f.line(1);
    player::ActiveRecord(f, record);
    const double sum = player::Real(player::Part(record, mv::OTHER), mv::XP) + Value_AsReal(&f.arg(0));
    f.line(2);
    for (;;) {
        Member_Get(player::Part(record, mv::OTHER), mv::XP_NEXT, next);
        if (Value_Kind(&next.v) != VALUE_NUMBER || sum < next.Real()) break;
        const double before = player::Real(player::Part(record, mv::OTHER), mv::LVL);
        Script(f, qvl_Script_player_levelup, nullptr);
        // At the cap nothing changes, and the loop would never end.
        if (player::Real(player::Part(record, mv::OTHER), mv::LVL) == before) break;
    }
    f.line(3);
    Member_Set(player::Part(record, mv::OTHER), mv::XP, Local(sum));
    f.line(4);
    const Local highlight(player_character::RoomSpeed() * 0.66);
    for (WithScope w(f, Local(kHud)); w.Next();) Member_Set(f.self, mv::LVL_white_t, highlight);
    f.line(5);
    Script(f, qvl_Script_HUD_update_values, nullptr);
    return result;
}

// player_levelup(levels = 1): the levels added one by one up to level 99, shown once per call;
// the totals are recomputed except in the first room, and the new stats logged.
RValue* qvl_Script_player_levelup(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_levelup", self, other, result, argc, args, 1);
    Local record, room;
    Default(f, 0, Local(1.0));
    f.line(1);
    player::ActiveRecord(f, record);
    if (player::Real(player::Part(record, mv::OTHER), mv::LVL) >= kMaxLevel) return result;
    f.line(2);
    Script(f, qvl_Script_camera_set_shake, nullptr, 10.0);
    f.line(3);
    ShowOnPlayer(f);
    f.line(4);
    const double levels = Value_AsReal(&f.arg(0));
    for (int i = 0; i < levels && player::Real(player::Part(record, mv::OTHER), mv::LVL) < kMaxLevel; ++i)
        GrowOneLevel(f, record);
    f.line(5);
    BuiltinGlobal_Get(mv::room, room);
    if (room.Real() != 0) Script(f, qvl_Script_player_update_stats, nullptr);
    f.line(6);
    LogLevelUp(f, record);
    return result;
}
