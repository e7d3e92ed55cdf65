// o_Controller_main: the game's persistent controller, created once by the start-up object.
// Its instance variables hold the state the whole game shares; other objects reach them
// through the object.
//
// Create builds what the game's records need: the common strings, the player list, the
// enemy cache, the experience table, then the new-game globals, game mode 100 and player
// record 1, and the room and check counters. Not built yet, each left out where its step
// stands: the content tables and the HUD slots (step 3: items, artifacts, quests, skills,
// particle types, which need the content import), the sprite fonts (step 4), the autotiling
// state (step 5), the camera and lighting controllers (steps 7 and 8), the mouse position
// (step 12), the particle systems (step 14) and the cursor (step 17). Its other events
// (Step, the room events, Game End, Draw, the user events) are not built either.
#include "objects.h"
#include "qvl.h"

namespace {

// The stat preset of player record 1, in member order.
constexpr double kStartingStats[7] = {550, 200, 20, 10, 33, 10, 115};

// out := a new StartingStats record holding the preset.
void NewStartingStats(CompiledFrame& f, Local& out) {
    const SlotRef* const members[7] = {&mv::HP, &mv::STA, &mv::STR, &mv::DEF, &mv::CON, &mv::LCK, &mv::SPD};
    NewStruct(f, &out.v, sr::qvl_Script_StartingStats);
    for (int i = 0; i < 7; ++i) Member_Set(Struct_Of(out), *members[i], Local(kStartingStats[i]));
}

// self.common_strings := the decoded common strings. Their file comes from the content
// import, which is not built: until it is, a missing file leaves the member undefined with a
// warning instead of ending the game with the reader's error.
void LoadCommonStrings(CompiledFrame& f) {
    Local path, exists, strings;
    BuiltinGlobal_Get(mv::working_directory, path);
    Add(path, path, Local("DATA/data_common_text"));
    Builtin(f, bi::file_exists, &exists.v, path);
    if (exists.Truthy())
        Script(f, qvl_Script_init_get_common_strings, &strings.v);
    else
        Script(f, qvl_Script_log_warning, nullptr, "Common strings not loaded, missing file:", path);
    Member_Set(f.self, mv::common_strings, strings);
}

// self.member := room_speed x factor, or room_speed / divisor: the operation as the counter
// is defined, so the reals come out as they do there (a speed of 50 over 6 included).
void SetCounter(const SlotRef& member, QBObjectBase* self, double factor, double divisor = 0) {
    Local speed, value;
    BuiltinGlobal_Get(mv::room_speed, speed);
    if (divisor != 0)
        Div(value, speed, Local(divisor));
    else
        Mul(value, speed, Local(factor));
    Member_Set(self, member, value);
}

}  // namespace

// Create.
RValue* qvl_Object_o_Controller_main_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_main_Create_0", self, other, result, argc, args, 0);
    Local yes, no, list, grid, undefined, stats;
    Value_SetBool(&yes.v, true);
    Value_SetBool(&no.v, false);
    f.line(1);
    Builtin(f, bi::surface_depth_disable, nullptr, yes);
    Member_Set(f.self, mv::depth, Local(-2000.0));
    f.line(2);
    Script(f, qvl_Script_log_write, nullptr, "CONTROLLER_MAIN object created!");
    f.line(3);
    LoadCommonStrings(f);
    Builtin(f, bi::ds_list_create, &list.v);
    Member_Set(f.self, mv::players_list, list);
    Builtin(f, bi::ds_list_create, &list.v);
    Member_Set(f.self, mv::enemy_list, list);
    Script(f, qvl_Script_init_set_player_xp, &grid.v, undefined);
    Member_Set(f.self, mv::player_xp_grid, grid);
    f.line(6);
    Member_Set(f.self, mv::ROOM_PREVIOUS, Local(-4.0));
    Member_Set(f.self, mv::ROOM_IS_MENU, yes);
    f.line(9);
    Script(f, qvl_Script_default_set_file, nullptr);
    f.line(10);
    Script(f, qvl_Script_game_set_newgame, nullptr, 100.0);
    f.line(11);
    NewStartingStats(f, stats);
    Script(f, qvl_Script_game_set_player, nullptr, 1.0, "Devariv", stats);
    f.line(13);
    Member_Set(f.self, mv::AUDIOCH_NEXT, Local(0.0));
    Member_Set(f.self, mv::NOISECH_NEXT, Local(2.0));
    f.line(15);
    Member_Set(f.self, mv::map_lock_position, no);
    f.line(16);
    SetCounter(mv::varcheck_music_t, f.self, 0.1);
    SetCounter(mv::varcheck_mouse_t, f.self, 1.5);
    SetCounter(mv::varcheck_global_music_t, f.self, 0, 2);
    Member_Set(f.self, mv::varcheck_deactivate, yes);
    SetCounter(mv::varcheck_map_discover_t, f.self, 0, 4);
    SetCounter(mv::varcheck_pp_overlay_t, f.self, 0, 6);
    return result;
}
