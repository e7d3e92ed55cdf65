// The game's objects by their index in the data file's object table (game/project.json
// lists them in this order; a test checks each index against the object's name there).
// Indices the game leaves empty for objects not built yet are filled in the data file by
// objects without events, so the indices of the built ones stay where the game's code
// expects them.
#pragma once

#include <cstdint>

namespace obj {

constexpr double o_setter_alarm = 0;           // a delayed scripted event
constexpr double init = 1;                     // the start-up object "__init__"
constexpr double o_Controller_cutscenes = 12;  // persistent; its events are not built
constexpr double o_Controller_main = 34;       // persistent; only its Create event is built
constexpr double o_GUI_HUD = 37;               // not in the data file yet
constexpr double o_Block_Water = 117;          // not in the data file yet

}  // namespace obj
