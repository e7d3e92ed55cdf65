// o_env_break_lamp: a light point that scripted events switch singly by its lamp_id (-1
// answers every switch), that the player's passing pushes into a swing and that the player's
// weapon breaks; all of its Create, Step and Draw are the light point's.
#include "scenery.h"

namespace {

constexpr double kChainLink = 90;  // o_vfx_chains

}  // namespace

RValue* qvl_Object_o_env_break_lamp_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_break_lamp_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    MemberReal_Set(f.self, mv::lamp_id, -1);
    return result;
}

// Destroy: a hanging lamp leaves its chain, one falling link every 5 pixels from the ceiling
// down to just above the lamp, each with a small upward kick and a little sideways scatter.
RValue* qvl_Object_o_env_break_lamp_Destroy_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_break_lamp_Destroy_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local flag;
    Member_Get(me, mv::is_hanging, flag);
    if (!flag.Truthy()) return result;
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y), depth = MemberReal(me, mv::depth);
    for (double i = MemberReal(me, mv::hang_distance); i < 0; i += 5) {
        Local link;
        f.line(1);
        Builtin(f, bi::instance_create_depth, &link.v, x, y + i, depth + 5, kChainLink);
        QBObjectBase* p = Instance_Of(f, link);
        f.line(2);
        MemberReal_Set(p, mv::xspd, scenery::Rand(f, -0.5, 0.5));
        f.line(3);
        MemberReal_Set(p, mv::yspd, scenery::Rand(f, -1, -1));
    }
    return result;
}
