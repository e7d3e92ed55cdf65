// o_enm_Flower_01: a rooted flower that is an obstacle more than a foe (10000 hit points). Its
// strike raises one vine on the ground right under the player, silently; with no ground there
// it goes back to idle with its charge spent.
#include "game_assets.h"
#include "objects/enm_Flower.h"

using namespace flower;

namespace {

const Kind kFlower{0, 10000, 35, 112, false, 65535};

}  // namespace

// Create: enemy 0's record with the flower's numbers.
RValue* qvl_Object_o_enm_Flower_01_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Flower_01_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local box;
    f.line(1);
    Script(f, qvl_Script_enemy_init, nullptr, kFlower.enemy_id);
    f.line(2);
    SetUp(f, kFlower);
    f.line(3);
    Script(f, qvl_Script_hitbox_set_default, &box.v);
    Member_Set(me, mv::hurtbox, box);
    Script(f, qvl_Script_hitbox_set, &box.v, Local(Real(me, mv::bbox_left) + 3), Local(Real(me, mv::bbox_top) + 12),
           Local(Real(me, mv::bbox_right) - 3), Local(Real(me, mv::bbox_bottom)));
    Member_Set(me, mv::hitbox, box);
    return result;
}

// Step: the base Step, then the states; the strike searches 9 to 47 pixels under the player,
// every 2 pixels, for a solid block or a platform.
RValue* qvl_Object_o_enm_Flower_01_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Flower_01_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Inherited(f);
    f.line(2);
    if (!StepStates(f, kFlower)) return result;
    f.line(8);
    QBObjectBase* player = FindPlayer(f);
    if (player == nullptr) return result;
    const double px = Real(player, mv::x), py = Real(player, mv::y);
    for (double k = 8; k < 48; k += 2) {
        Local block, platform;
        Builtin(f, bi::position_meeting, &block.v, px, py + 1 + k, obj::o_Block);
        if (!block.Truthy()) Builtin(f, bi::position_meeting, &platform.v, px, py + 1 + k, obj::o_Platform);
        if (block.Truthy() || platform.Truthy()) {
            MakeVine(f, px, py + k + 1);
            SetState(me, kRecover);
            return result;
        }
    }
    f.line(9);
    SetState(me, kIdle);
    return result;
}

// Draw: the yellow charge glow, then the base Draw.
RValue* qvl_Object_o_enm_Flower_01_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Flower_01_Draw_0", self, other, result, argc, args, 0);
    f.line(1);
    DrawGlow(f, 0.33, kFlower.glow_colour);
    f.line(2);
    Inherited(f);
    return result;
}
