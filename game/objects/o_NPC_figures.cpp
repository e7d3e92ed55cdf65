// The story's two figures on parent_NPC: o_NPC_Vaviv, the player's own character in the
// player's poses (what player_set_npc puts in the player's place), and o_NPC_Meka, a floating
// figure that walks through walls and bobs while only its drawing moves.
#include <cmath>

#include "game_assets.h"
#include "objects.h"
#include "player_character.h"

using player_character::Real;
using player_character::SetReal;

namespace {

struct PoseSprites {
    double idle, move, turn, recoil, hitted, duck, fall, jump;
};

// The figure's record after the parent's Create: every pose, and the stop pose the parent
// leaves out.
void FillRecord(QBObjectBase* me, const PoseSprites& s) {
    Local sheet;
    Member_Get(me, mv::SPRITESHEET, sheet);
    QBObjectBase* record = Struct_Of(sheet.v);
    Member_Set(record, mv::IDLE, Local(s.idle));
    Member_Set(record, mv::MOVE, Local(s.move));
    Member_Set(record, mv::TURN, Local(s.turn));
    Member_Set(record, mv::RECOIL, Local(s.recoil));
    Member_Set(record, mv::HITTED, Local(s.hitted));
    Member_Set(record, mv::DUCK, Local(s.duck));
    Member_Set(record, mv::FALL, Local(s.fall));
    Member_Set(record, mv::JUMP, Local(s.jump));
}

constexpr double kMekaStand = 79, kMekaTurn = 108;

}  // namespace

// Create: the player character's idle, walk, turn, stop, hit, duck and fall sprites.
RValue* qvl_Object_o_NPC_Vaviv_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_NPC_Vaviv_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    FillRecord(f.self, {static_cast<double>(game_asset::sprite_spr_player_idle),
                        static_cast<double>(game_asset::sprite_spr_player_walk),
                        static_cast<double>(game_asset::sprite_spr_player_turn),
                        static_cast<double>(game_asset::sprite_spr_player_land),
                        static_cast<double>(game_asset::sprite_spr_player_glow),
                        static_cast<double>(game_asset::sprite_spr_player_duck),
                        static_cast<double>(game_asset::sprite_spr_player_fall), -1});
    return result;
}

// Create: four pixels below where it was placed, one sprite to stand, walk and stop in and
// one to turn in, through walls, the bob at rest.
RValue* qvl_Object_o_NPC_Meka_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_NPC_Meka_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local yes;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    SetReal(me, mv::y, Real(me, mv::y) + 4);
    FillRecord(me, {kMekaStand, kMekaStand, kMekaTurn, kMekaStand, -1, -1, -1, -1});
    SetReal(me, mv::yoff, 0);
    SetReal(me, mv::t_yoff, 0);
    Member_Set(me, mv::ignore_walls, SetBool(yes, true));
    return result;
}

// Step: the parent's state machine, then always animating, and the bob: 4 pixels up and
// down over 720 steps.
RValue* qvl_Object_o_NPC_Meka_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_NPC_Meka_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local angle, wave;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    SetReal(me, mv::image_speed, 0.75);
    const double t = Real(me, mv::t_yoff) + 1;
    SetReal(me, mv::t_yoff, t);
    angle = Local(t / 2);
    Builtin(f, bi::dsin, &wave.v, angle);
    SetReal(me, mv::yoff, 4 * wave.Real());
    return result;
}

// End Step: nothing; a floating figure is never lifted out of slopes.
RValue* qvl_Object_o_NPC_Meka_Step_2(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_NPC_Meka_Step_2", self, other, result, argc, args, 0);
    return result;
}

// Draw: itself as it is, only lower or higher by the bob.
RValue* qvl_Object_o_NPC_Meka_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_NPC_Meka_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local undefined;
    f.line(1);
    Script(f, qvl_Script_draw_self_ext, nullptr, undefined, undefined, undefined, Local(Real(me, mv::y) + Real(me, mv::yoff)));
    return result;
}
