// o_Block_Water's contacts with enemies and debris. An enemy whose feet reach the band 4 to 8
// pixels below the surface line splashes once (both the pool's and the enemy's latch must be
// armed; feet outside the band re-arm both); an enemy that cannot swim and sinks more than 8
// pixels below the line drowns, with a splash on every step of that contact. Debris falling
// or rising faster than 0.25 pixels a step splashes once per entry.
#include <cmath>

#include "member_numbers.h"
#include "objects/o_Block_Water.h"
#include "player_character.h"

using player_character::Greater;
using player_character::Less;
using player_character::Truthy;

namespace {

void EnemySplash(CompiledFrame& f, QBObjectBase* enemy) {
    water::Splash(f, MemberReal(enemy, mv::x), water::Scaled(f, water::IRand(f, 10, 20)), water::Scaled(f, 4), 0.55, 0.9);
}

}  // namespace

RValue* qvl_Object_o_Block_Water_Collision_parent_Enemy(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Water_Collision_parent_Enemy", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    QBObjectBase* enemy = f.other;
    Local b;
    const double line = water::SurfaceLine(me), feet = MemberReal(enemy, mv::bbox_bottom);
    f.line(1);
    if (!Less(feet, line + 4) && !Greater(feet, line + 8)) {
        if (Truthy(me, mv::can_splash_enemy) && Truthy(enemy, mv::can_splash)) {
            Member_Set(me, mv::can_splash_enemy, SetBool(b, false));
            Member_Set(enemy, mv::can_splash, SetBool(b, false));
            EnemySplash(f, enemy);
        }
    } else {
        f.line(2);
        Member_Set(me, mv::can_splash_enemy, SetBool(b, true));
        Member_Set(enemy, mv::can_splash, SetBool(b, true));
    }
    f.line(3);
    if (Truthy(enemy, mv::can_die_by_water) && Greater(feet - 4, line + 4)) {
        MemberReal_Set(enemy, mv::HP, 0);
        EnemySplash(f, enemy);
    }
    return result;
}

RValue* qvl_Object_o_Block_Water_Collision_o_vfx_debris(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Water_Collision_o_vfx_debris", self, other, result, argc, args, 0);
    QBObjectBase* piece = f.other;
    Local b;
    f.line(1);
    if (!Greater(std::fabs(MemberReal(piece, mv::yspd)), 0.25) || !Truthy(piece, mv::can_splash)) return result;
    // The pitch's upper bound is left undefined, which the random script takes as 0.
    Local low(-0.1), undefined, pitch;
    Script(f, qvl_Script_rand, &pitch.v, low, undefined);
    water::Splash(f, MemberReal(piece, mv::x), water::Scaled(f, water::IRand(f, 10, 20)), 1, 0.33, 0.9 + pitch.Real());
    f.line(2);
    Member_Set(piece, mv::can_splash, SetBool(b, false));
    return result;
}
