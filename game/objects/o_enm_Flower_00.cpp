// o_enm_Flower_00: a rooted flower with a weak point on its head and a pulsing light. Its
// strike raises a row of vines on both sides of it, on solid floor only, with a sound.
#include "game_assets.h"
#include "objects/enm_Flower.h"

using namespace flower;

namespace {

const Kind kFlower{5, 100, 25, 96, true, 65280};

}  // namespace

// Pre-Create: the parent's presets, then three vine pairs 32 pixels apart.
RValue* qvl_Object_o_enm_Flower_00_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Flower_00_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    Inherited(f);
    f.line(2);
    SetReal(f.self, mv::vines_qty, 3);
    SetReal(f.self, mv::vines_sep, 16);
    return result;
}

// Create: enemy 5's record with the flower's numbers; the head a weak point, the body below.
RValue* qvl_Object_o_enm_Flower_00_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Flower_00_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Script(f, qvl_Script_enemy_init, nullptr, kFlower.enemy_id);
    f.line(2);
    SetUp(f, kFlower);
    SetData(me, mv::SCR, Local(100.0));
    f.line(3);
    const double l = Real(me, mv::bbox_left), t = Real(me, mv::bbox_top);
    const double r = Real(me, mv::bbox_right), b = Real(me, mv::bbox_bottom);
    Local head, body, boxes;
    Script(f, qvl_Script_hitbox_set, &head.v, l + 8, t, r - 8, t + 8, kWeakColour);
    Script(f, qvl_Script_hitbox_set, &body.v, l, t + 10, r, b, kHurtColour);
    NewArray(f, &boxes.v, head, body);
    Member_Set(me, mv::hurtbox, boxes);
    SetBox(f, mv::hitbox, l + 3, t + 12, r - 3, b, kHitColour);
    return result;
}

// Step: the base Step, then the states; the strike raises vines right side first at 32, 64
// and 96 pixels wherever solid floor lies one pixel below the point.
RValue* qvl_Object_o_enm_Flower_00_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Flower_00_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Inherited(f);
    f.line(2);
    if (!StepStates(f, kFlower)) return result;
    f.line(8);
    const double x = Real(me, mv::x), y = Real(me, mv::y);
    const double pairs = Real(me, mv::vines_qty), sep = Real(me, mv::vines_sep);
    for (int32_t i = 1; !Greater(i, pairs); ++i) {
        const double d = 2 * i * sep;
        for (double vx : {x + d, x - d}) {
            Local floor;
            Builtin(f, bi::position_meeting, &floor.v, vx, y + 1, obj::o_Block);
            if (floor.Truthy()) MakeVine(f, vx, y);
        }
    }
    f.line(9);
    Script(f, qvl_Script_sfx_play, nullptr, static_cast<double>(game_asset::sound_snd_impact), 0.8,
           1 + RandReal(f, -0.1, 0.1));
    SetState(me, kRecover);
    return result;
}

// Draw: the green charge glow, then the base Draw.
RValue* qvl_Object_o_enm_Flower_00_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Flower_00_Draw_0", self, other, result, argc, args, 0);
    f.line(1);
    DrawGlow(f, Real(f.self, mv::image_alpha) * 0.33, kFlower.glow_colour);
    f.line(2);
    Inherited(f);
    return result;
}
