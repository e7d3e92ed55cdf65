// o_Player_transitions: the player's figure that jumps into a room at the end of a room
// transition. It rises and falls under its own gravity, reads no input and tests only for a
// solid block under it; landing, it hands over to a new o_Player_Rora in the landing state,
// facing the same way. A child of parent_Player for the player's variables and End Step; the
// parent's alarms, Room Start and the contacts that would act on a player (interactables,
// enemies and their attacks, water, event and exit triggers) are silenced with empty events.
#include "objects.h"
#include "player_character.h"
#include "qvl.h"

namespace {

using namespace player_character;

constexpr double kRise = 172;
constexpr double kFall = 166;

// A solid block one pixel under the figure ends the jump: the player takes its place.
void Land(CompiledFrame& f) {
    Local x, y, bottom, below, block, made, facing, undefined;
    Member_Get(f.self, mv::x, x);
    Member_Get(f.self, mv::bbox_bottom, bottom);
    Add(below, bottom, Local(1.0));
    Builtin(f, bi::collision_point, &block.v, x, below, obj::o_Block, true, true);
    if (IsNoone(block)) return;
    Member_Get(f.self, mv::y, y);
    Builtin(f, bi::instance_create_depth, &made.v, x, y, -10.0, obj::o_Player_Rora);
    QBObjectBase* player = Instance_Of(f, made);
    SetReal(player, mv::state, 12);
    Member_Set(player, mv::image_xscale, *Member_Get(f.self, mv::image_xscale, facing));
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

}  // namespace

RValue* qvl_Object_o_Player_transitions_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Player_transitions_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    SetReal(f.self, mv::state, 3);
    SetReal(f.self, mv::xspd, 0);
    SetReal(f.self, mv::yspd, 0);
    SetReal(f.self, mv::image_speed, 0);
    SetReal(f.self, mv::image_index, 0);
    return result;
}

RValue* qvl_Object_o_Player_transitions_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Player_transitions_Step_0", self, other, result, argc, args, 0);
    f.line(1);
    const double state = Real(f.self, mv::state);
    if (Same(state, 9)) {
        SetReal(f.self, mv::sprite_index, kRise);
        LoopFrames(f, 2, 9, 0.25);
        SetReal(f.self, mv::yspd, Real(f.self, mv::yspd) + 0.15);
        if (Greater(Real(f.self, mv::yspd), 0)) SetReal(f.self, mv::state, 10);
    } else if (Same(state, 10)) {
        SetReal(f.self, mv::sprite_index, kFall);
        SetReal(f.self, mv::yspd, Real(f.self, mv::yspd) + 0.2);
        const double index = Real(f.self, mv::image_index);
        if (Less(index, 2)) {
            SetReal(f.self, mv::image_index, index + 0.25);
        } else {
            LoopFrames(f, 2, 10, 0.25);
        }
    }
    f.line(2);
    const double xspd = Real(f.self, mv::xspd);
    SetReal(f.self, mv::x, Real(f.self, mv::x) + xspd * Real(f.self, mv::image_xscale));
    SetReal(f.self, mv::y, Real(f.self, mv::y) + Real(f.self, mv::yspd));
    SetReal(f.self, mv::xspd, xspd * 0.985);
    f.line(3);
    Land(f);
    return result;
}

RValue* qvl_Object_o_Player_transitions_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Player_transitions_Draw_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::draw_self, nullptr);
    return result;
}

// The figure's emitter goes with it, as the player's own does (the player's Destroy is that
// work); the particle system is the main controller's and stays.
RValue* qvl_Object_o_Player_transitions_Destroy_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Player_transitions_Destroy_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    return result;
}

// The parent's events that must not run for the figure.
#define QVL_SILENCED(name)                                                                \
    RValue* name(QVL_PARAMS) {                                                            \
        CompiledFrame f(#name, self, other, result, argc, args, 0);                       \
        return result;                                                                    \
    }
QVL_SILENCED(qvl_Object_o_Player_transitions_Alarm_2)
QVL_SILENCED(qvl_Object_o_Player_transitions_Alarm_5)
QVL_SILENCED(qvl_Object_o_Player_transitions_Alarm_6)
QVL_SILENCED(qvl_Object_o_Player_transitions_Alarm_9)
QVL_SILENCED(qvl_Object_o_Player_transitions_Other_4)
QVL_SILENCED(qvl_Object_o_Player_transitions_Collision_parent_Interactive)
QVL_SILENCED(qvl_Object_o_Player_transitions_Collision_parent_Enemy)
QVL_SILENCED(qvl_Object_o_Player_transitions_Collision_o_Block_Water)
QVL_SILENCED(qvl_Object_o_Player_transitions_Collision_parent_Enemy_hitter)
QVL_SILENCED(qvl_Object_o_Player_transitions_Collision_o_tgr_event)
QVL_SILENCED(qvl_Object_o_Player_transitions_Collision_o_tgr_transition)
#undef QVL_SILENCED
