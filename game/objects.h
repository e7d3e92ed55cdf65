// The game's objects that its code names, by their index in the data file's object table
// (game/world/objects.json lists the table in index order; the world's index test checks
// each index against the object's name in the built data file). The table is dense: an
// index whose object is not built yet holds an object without events, so the indices of
// the built ones stay where the game's code expects them. Objects whose index the game
// does not fix are named through the generated game_assets.h instead.
#pragma once

#include <cstdint>

namespace obj {

constexpr double o_setter_alarm = 0;           // a delayed scripted event
constexpr double init = 1;                     // the start-up object "__init__"
constexpr double o_Block = 3;                  // solid block: painted by the autotiler
constexpr double o_Block_Barrier = 4;          // a block the autotiler leaves unpainted
constexpr double o_Block_Fake = 5;             // fake wall: painted into a layer of its own
constexpr double o_Block_Limit = 6;            // a block the autotiler leaves unpainted
constexpr double o_env_break_lamp = 7;         // a lamp: lamp_id, state (events 17 and 18)
constexpr double o_Controller_camera = 8;      // persistent: moves the view
constexpr double o_rm_camera_view = 9;         // a camera zone placed in a room
constexpr double o_cutscene_borders = 11;      // the letterbox bars of a cutscene
constexpr double o_Controller_cutscenes = 12;  // persistent: the one cutscene prompt
constexpr double o_interact_transition_door = 17;  // a door to another room: open, is_locked
constexpr double o_interact_elevator = 18;     // an elevator that event 10 calls
constexpr double o_env_Vines = 28;             // hanging vines under overgrown ceilings
constexpr double o_Controller_main = 34;       // persistent: the game-wide state
constexpr double o_GUI_HUD = 37;               // the HUD, made by the player
constexpr double o_Platform = 46;              // one-way platform
constexpr double o_Player_Rora = 53;           // the player character
constexpr double o_Player_Start = 54;          // where the player enters a room
constexpr double o_Player_transitions = 55;    // the player's jump-in figure of a room transition
constexpr double o_popup_event_box = 56;       // a short alert: text shown for t steps
constexpr double o_sp_book = 61;               // the save book: state 28 once saved
// The slopes, each painted with a tile (or a pair of tiles) of its own.
constexpr double o_Slope45_TL = 64;
constexpr double o_Slope45_TR = 65;
constexpr double o_SlopeLong_CL = 66;
constexpr double o_SlopeLong_CR = 67;
constexpr double o_SlopeLong_TL = 68;
constexpr double o_SlopeLong_TR = 69;
constexpr double o_SlopeVeryLong_L = 70;
constexpr double o_SlopeVeryLong_R = 71;
constexpr double o_SlopeLong_BL = 72;
constexpr double o_SlopeLong_BR = 73;
constexpr double o_vfx_attack_dealer = 86;     // one swing or throw of the player's weapon
constexpr double o_vfx_breath_bubble = 89;     // a drowning player's bubble; no events yet
constexpr double o_vfx_explotion_40x40 = 95;   // an explosion effect
constexpr double o_vfx_save_particle = 107;    // the save effect: state 28 once saved
constexpr double o_Block_Water = 117;          // a water body: the player swims in it
constexpr double parent_Enemy = 118;           // every enemy's parent
constexpr double parent_Prop = 120;            // the room props' parent (no events): cached with the tiles
constexpr double parent_NPC = 125;             // the NPCs' parent; is_player marks one playing the player
constexpr double o_cs_boss_tutorial_intro = 126;  // the tutorial boss's entrance
constexpr double parent_Player = 127;          // the player's base object
constexpr double parent_Slope = 128;           // every slope's parent
constexpr double o_vfx_player_intro = 143;     // the player's entrance figure

}  // namespace obj
