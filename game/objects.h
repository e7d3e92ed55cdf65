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
constexpr double o_Controller_camera = 8;      // persistent: moves the view
constexpr double o_rm_camera_view = 9;         // a camera zone placed in a room
constexpr double o_Controller_cutscenes = 12;  // persistent; its events are not built yet
constexpr double o_Controller_main = 34;       // persistent; Game End and Draw are not built yet
constexpr double o_GUI_HUD = 37;               // the HUD; its events are not built yet
constexpr double o_Block_Water = 117;          // a water body; its events are not built yet
constexpr double parent_Player = 127;          // the player's base object; not built yet

}  // namespace obj
