// parent_Player's contacts with water: a water body switches the free player between land and
// water (a sinking player starts swimming at the surface unless it ducks or holds the artifact
// that lets it dive; one rising through the surface with "jump" held leaps out), and a water
// current carries the player along its direction unless a solid block stands there. The
// player is self, the water or current other.
#include "player_character.h"

using player_character::Greater;
using player_character::Less;
using player_character::Real;
using player_character::Same;
using player_character::SetReal;

namespace {

constexpr double kLocked = 2, kInWater = 1;
constexpr int64_t kInWaterState = 1, kOnLandState = 0;
constexpr double kDucking = 4;
constexpr int64_t kRising = 9, kSwimming = 30;
constexpr double kJumpInput = 6;
constexpr double kBlock = 3;  // o_Block
// The artifact that lets the player stay under water.
constexpr int32_t kDivingArtifact = 10;
// The head line lies this far below the top of the player's box.
constexpr double kHeadLine = 4;

void SetInt(QBObjectBase* object, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(object, var, v);
}

bool CanDive() {
    Local artifacts, owned;
    Global_Get(gv::Artifact, artifacts);
    if (Value_Kind(&artifacts.v) != VALUE_ARRAY) return false;
    Element_Get(artifacts, kDivingArtifact, owned);
    return !Value_LessInt(&owned.v, 1);
}

}  // namespace

// Collision with o_Block_Water, every step of the overlap; the last water processed decides.
RValue* qvl_Object_parent_Player_Collision_o_Block_Water(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Collision_o_Block_Water", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    QBObjectBase* water = f.other;
    Local found, id;
    f.line(1);
    if (Same(Real(me, mv::main_state), kLocked)) return result;
    f.line(2);
    const double line = Real(me, mv::bbox_top) + kHeadLine;
    Builtin(f, bi::collision_line, &found.v, Real(me, mv::bbox_left), line, Real(me, mv::bbox_right), line,
            *Member_Get(water, mv::id, id), false, false);
    if (player_character::IsNoone(found.v)) {
        SetInt(me, mv::main_state, kOnLandState);
        return result;
    }
    f.line(3);
    if (Greater(Real(me, mv::bbox_top), Real(water, mv::y) + Real(water, mv::y_off))) {
        if (!Same(Real(me, mv::state), kDucking) && !CanDive()) SetInt(me, mv::state, kSwimming);
        SetInt(me, mv::main_state, kInWaterState);
        return result;
    }
    f.line(4);
    if (Same(Real(me, mv::main_state), kInWater) && Less(Real(me, mv::yspd), 0)) {
        Local held;
        Script(f, qvl_Script_key_get_hold, &held.v, kJumpInput);
        if (held.Truthy()) {
            SetInt(me, mv::state, kRising);
            SetReal(me, mv::yspd, -(Real(me, mv::yspd_max) * 1.05));
        }
    }
    SetInt(me, mv::main_state, kOnLandState);
    return result;
}

// Collision with o_interact_water_propulsor: a current stronger than 1 moves the player force
// pixels along its angle (y downwards) when no solid block is there; a weaker one slows it.
RValue* qvl_Object_parent_Player_Collision_o_interact_water_propulsor(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Collision_o_interact_water_propulsor", self, other, result, argc,
                    args, 0);
    QBObjectBase* me = f.self;
    QBObjectBase* current = f.other;
    Local force, angle, dx, dy, block;
    f.line(1);
    Member_Get(current, mv::force, force);
    if (Value_GreaterInt(&force.v, 1)) {
        Member_Get(current, mv::image_angle, angle);
        Builtin(f, bi::lengthdir_x, &dx.v, force, angle);
        Builtin(f, bi::lengthdir_y, &dy.v, force, angle);
        const double tx = Real(me, mv::x) + dx.Real(), ty = Real(me, mv::y) + dy.Real();
        Builtin(f, bi::instance_place, &block.v, tx, ty, kBlock);
        if (player_character::IsNoone(block.v)) {
            SetReal(me, mv::x, tx);
            SetReal(me, mv::y, ty);
        }
        return result;
    }
    f.line(2);
    SetReal(me, mv::xspd, Real(me, mv::xspd) - force.Real() / 2);
    return result;
}
