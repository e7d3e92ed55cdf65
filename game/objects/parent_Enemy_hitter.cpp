// parent_Enemy_hitter: the base of enemy attacks that hurt the player on contact but are no
// enemies: no hit points, no rewards, never hit by the player's attack. The player's own
// collision with it reads the same variables as on an enemy (DATA.ATK, hitbox, can_hit_player,
// col_check_time, state, IGNORE_DEF). A child sets DATA.ATK (0 never hurts), rebuilds hitbox
// when it moves and ends its own life.
#include "qvl.h"

namespace {

constexpr double kHitColour = 255;  // red: a box that deals damage
constexpr double kReload = 3;

double Real(QBObjectBase* o, const SlotRef& var) {
    Local v;
    Member_Get(o, var, v);
    return v.Real();
}

}  // namespace

// Create: a harmless hitter of the normal element whose box is its bounding box at creation.
RValue* qvl_Object_parent_Enemy_hitter_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_hitter_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local data, b, v;
    f.line(1);
    Member_Set(me, mv::image_speed, Local(0.0));
    Member_Set(me, mv::image_index, Local(0.0));
    f.line(2);
    Builtin(f, bi::json_parse, &data.v, "{}");  // HitterData: ATK, TYPE
    Member_Set(Struct_Of(data), mv::ATK, Local(0.0));
    Member_Set(Struct_Of(data), mv::TYPE, Local("NORMAL"));
    Member_Set(me, mv::DATA, data);
    f.line(3);
    Member_Set(me, mv::IGNORE_DEF, SetBool(b, false));
    Value_SetInt64(&v.v, 3);
    Member_Set(me, mv::state, v);
    f.line(4);
    Script(f, qvl_Script_hitbox_set, &v.v, Local(Real(me, mv::bbox_left)), Local(Real(me, mv::bbox_top)),
           Local(Real(me, mv::bbox_right)), Local(Real(me, mv::bbox_bottom)), kHitColour);
    Member_Set(me, mv::hitbox, v);
    f.line(5);
    Member_Set(me, mv::can_hit_player, SetBool(b, true));
    Member_Set(me, mv::col_check_time, Local(kReload));
    Member_Set(me, mv::var_check_time, Local(0.0));
    return result;
}

// Destroy: the record goes.
RValue* qvl_Object_parent_Enemy_hitter_Destroy_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_hitter_Destroy_0", self, other, result, argc, args, 0);
    Local undefined;
    f.line(1);
    Member_Set(f.self, mv::DATA, undefined);
    return result;
}

// Step: the contact counter: 0 in the 3rd step of its life and every 4th after, so a player
// standing in it can be hurt at most once in 4 steps.
RValue* qvl_Object_parent_Enemy_hitter_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_hitter_Step_0", self, other, result, argc, args, 0);
    f.line(1);
    const double t = Real(f.self, mv::col_check_time);
    Member_Set(f.self, mv::col_check_time, Local(t > 0 ? t - 1 : kReload));
    return result;
}

RValue* qvl_Object_parent_Enemy_hitter_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Enemy_hitter_Draw_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::draw_self, nullptr);
    return result;
}
