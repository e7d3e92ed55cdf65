// o_vfx_levelup: the level-up burst the player's level-up makes. It places the light pillar,
// the first letter of the level-up text and two mirrored sparks, and removes itself a second
// after the last letter has been made (that letter sets its alarm 0). While it exists the
// player's level-up makes no second burst.
#include "game_assets.h"
#include "member_numbers.h"
#include "qvl.h"

namespace {

constexpr double kPillar = game_asset::object_o_vfx_levelup_pillar;
constexpr double kLetter = game_asset::object_o_vfx_levelup_char;
constexpr double kSpark = game_asset::object_o_vfx_levelup_particle;

}  // namespace

RValue* qvl_Object_o_vfx_levelup_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_levelup_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local made;
    f.line(1);
    MemberReal_Set(me, mv::depth, -510);
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    f.line(2);
    Builtin(f, bi::instance_create_depth, &made.v, x, y, -25.0, kPillar);
    f.line(3);
    Builtin(f, bi::instance_create_depth, &made.v, x - 19, y - 32, MemberReal(me, mv::depth), kLetter);
    f.line(4);
    Builtin(f, bi::instance_create_depth, &made.v, x, y + 12, -20.0, kSpark);
    f.line(5);
    Builtin(f, bi::instance_create_depth, &made.v, x, y + 12, -20.0, kSpark);
    QBObjectBase* mirrored = Instance_Of(f, made);
    MemberReal_Set(mirrored, mv::direction, 0);
    MemberReal_Set(mirrored, mv::xoff, 1);
    return result;
}

RValue* qvl_Object_o_vfx_levelup_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_levelup_Alarm_0", self, other, result, argc, args, 0);
    Local undefined;
    f.line(1);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
