// o_Player_Start: where the player enters a room. One frame after its creation it starts the
// player's appearance animation (use_intro) or, when no player and no transition figure is
// there yet, makes the player itself and shows the HUD; then it removes itself. A room entered
// with the player already present therefore keeps that one player.
#include "game_assets.h"
#include "objects.h"
#include "player_character.h"
#include "qvl.h"

namespace {

constexpr double kIntroRoom = 37;         // the room whose appearance ends as the figure in state 4
constexpr double kIntroNpcState = 4;

bool Exists(CompiledFrame& f, double object) {
    Local exists;
    Builtin(f, bi::instance_exists, &exists.v, object);
    return exists.Truthy();
}

}  // namespace

// Pre-Create: the defaults, before the variables handed over at creation.
RValue* qvl_Object_o_Player_Start_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Player_Start_PreCreate_0", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::use_intro, SetBool(no, false));
    Member_Set(f.self, mv::to_npc, no);
    return result;
}

// Create: the spawn, bound to this instance, runs once a frame from now.
RValue* qvl_Object_o_Player_Start_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Player_Start_Create_0", self, other, result, argc, args, 0);
    Local spawn, id, arguments, source;
    f.line(1);
    MakeMethod(&spawn.v, qvl_Script___spawn_player, f.self);
    Member_Set(f.self, mv::__spawn_player, spawn);
    f.line(2);
    Member_Get(f.self, mv::id, id);
    NewArray(f, &arguments.v, id);
    Builtin(f, bi::time_source_create, &source.v, 1.0, 1.0, 1.0, spawn, arguments);
    Builtin(f, bi::time_source_start, nullptr, source);
    return result;
}

// __spawn_player(start): the appearance animation at the start object (handed its to_npc,
// and state 4 in room 37), or the player and the HUD when neither a player nor a transition
// figure exists; then the start object goes.
RValue* qvl_Script___spawn_player(QVL_PARAMS) {
    CompiledFrame f("qvl_Script___spawn_player", self, other, result, argc, args, 1);
    Local x, y, flag, made, room, undefined;
    QBObjectBase* start = Instance_Of(f, f.arg(0));
    Member_Get(start, mv::x, x);
    Member_Get(start, mv::y, y);
    f.line(1);
    if (Value_AsBool(Member_Get(start, mv::use_intro, flag))) {
        Builtin(f, bi::instance_create_depth, &made.v, x, y, -10.0,
                static_cast<double>(game_asset::object_o_vfx_player_intro));
        QBObjectBase* intro = Instance_Of(f, made);
        Member_Set(intro, mv::to_npc, *Member_Get(start, mv::to_npc, flag));
        BuiltinGlobal_Get(mv::room, room);
        if (player_character::Same(room.Real(), kIntroRoom))
            player_character::SetReal(intro, mv::to_npc_state, kIntroNpcState);
    } else if (!Exists(f, obj::parent_Player) && !Exists(f, obj::o_Player_transitions)) {
        f.line(2);
        Script(f, qvl_Script_instance_create_unique, nullptr, x, y, obj::o_Player_Rora, -10.0, undefined);
        Script(f, qvl_Script_HUD_set_visible, nullptr, true);
    }
    f.line(3);
    Script(f, qvl_Script_del, nullptr, f.arg(0), undefined);
    return result;
}
