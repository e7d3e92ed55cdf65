// The gamepad built-ins: 29 functions that address a pad by slot index (io/gamepad.h) and
// a button or axis by a raw index or a standard-layout constant (0x8001..0x8014). Also the
// mapping database's loading at registration: the runner's own table, "gamecontrollerdb.txt"
// from the save area or the bundle, the file named by RUNNER_GAMECONTROLLERDB, and one
// mapping from SDL_GAMECONTROLLERCONFIG.
#pragma once

// Adds the built-ins in table order, then loads the mapping database.
void Gamepad_Register();
