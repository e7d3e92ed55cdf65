// o_enm_Bat: a small flying enemy. It hangs asleep until the player comes within 32 pixels of
// it (walls ignored), sinks a little as it wakes, then flies off for good towards the side the
// player was on at take-off, drifting to the player's height. It hurts by contact only.
//
// Its own code tests no wall or floor; a flying bat that has gone more than 64 pixels beyond
// the room's edges is removed (without rewards), so a missed bat does not fly on for ever.
#include <cmath>

#include "game_assets.h"
#include "objects/enemy_support.h"

using namespace enemy;

namespace {

constexpr int64_t kAsleep = 24, kWaking = 23, kFlying = 26;
constexpr double kWakeRange = 32;
constexpr double kOutside = 64;  // pixels beyond the room at which a flying bat is gone

// Both boxes follow the bounding box, the hitbox 3 pixels inside it.
void RebuildBoxes(CompiledFrame& f) {
    UpdateBox(f, mv::hitbox, -3);
    UpdateBox(f, mv::hurtbox);
}

bool FarOutsideRoom(QBObjectBase* me) {
    Local w, h;
    BuiltinGlobal_Get(mv::room_width, w);
    BuiltinGlobal_Get(mv::room_height, h);
    const double x = Real(me, mv::x), y = Real(me, mv::y);
    return x < -kOutside || y < -kOutside || x > w.Real() + kOutside || y > h.Real() + kOutside;
}

void Asleep(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local d;
    f.line(1);
    SetReal(me, mv::image_speed, 0);
    SetReal(me, mv::image_index, 0);
    f.line(2);
    Script(f, qvl_Script_enemy_get_player_distance, &d.v, true);
    if (!Greater(d.Real(), Real(me, mv::atk_ratio))) SetState(me, kWaking);
}

void Waking(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const double n = Real(me, mv::image_index) + 0.1;
    if (Greater(n, 4)) {
        f.line(2);
        QBObjectBase* player = FindPlayer(f);
        const double side = player != nullptr ? SideOf(Real(player, mv::x) - Real(me, mv::x)) : 1;
        SetReal(me, mv::image_xscale, -side);
        SetReal(me, mv::depth, -55);
        SetState(me, kFlying);
    } else {
        f.line(3);
        SetReal(me, mv::image_index, n);
        SetReal(me, mv::y, Real(me, mv::y) + n * 0.25);
    }
    f.line(4);
    RebuildBoxes(f);
}

// Returns false when the bat has left the room for good.
bool Flying(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    player_character::LoopFrames(f, 5, 10, 0.125);
    f.line(2);
    SetReal(me, mv::x, Real(me, mv::x) - Real(me, mv::image_xscale) * 0.75);
    QBObjectBase* player = FindPlayer(f);
    if (player != nullptr) {
        f.line(3);
        const double d = Real(player, mv::y) - Real(me, mv::y);
        const double step = Greater(std::abs(d), 4) ? (Less(d, 0) ? -1 : 1) : 0;
        SetReal(me, mv::y, Real(me, mv::y) + 0.5 * step);
    } else {
        f.line(4);
        SetReal(me, mv::y, Real(me, mv::y) - 0.33);
    }
    if (FarOutsideRoom(me)) {
        Script(f, qvl_Script_del, nullptr);
        return false;
    }
    f.line(5);
    RebuildBoxes(f);
    return true;
}

}  // namespace

// Create: enemy 0's record with the bat's own numbers; asleep.
RValue* qvl_Object_o_enm_Bat_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Bat_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local atk;
    f.line(1);
    Script(f, qvl_Script_enemy_init, nullptr, 0.0);
    f.line(2);
    SetFlag(me, mv::is_floor_enemy, false);
    SetState(me, kAsleep);
    SetData(me, mv::HP, Local(5.0));
    SetData(me, mv::HP_MAX, Local(5.0));
    SetData(me, mv::TYPE, Local("NORMAL"));
    Script(f, qvl_Script_irand, &atk.v, 1.0, 5.0);
    SetData(me, mv::ATK, atk);
    SetData(me, mv::SCR, Local(10.0));
    SetData(me, mv::XP, Local(5.0));
    SetFlag(me, mv::IGNORE_DEF, true);
    SetReal(me, mv::DIE_SOUND, game_asset::sound_snd_bat_die);
    SetReal(me, mv::view_ratio, 80);
    SetReal(me, mv::atk_ratio, kWakeRange);
    SetFlag(me, mv::can_die_by_water, true);
    f.line(3);
    SetBoxInside(f, mv::hurtbox, 0, kHurtColour);
    SetBoxInside(f, mv::hitbox, 3, kHitColour);
    return result;
}

// Step: the state's work, then the base Step.
RValue* qvl_Object_o_enm_Bat_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Bat_Step_0", self, other, result, argc, args, 0);
    const double state = State(f.self);
    if (Same(state, kAsleep)) {
        Asleep(f);
    } else if (Same(state, kWaking)) {
        Waking(f);
    } else if (!Flying(f)) {
        return result;
    }
    f.line(6);
    Inherited(f);
    return result;
}
