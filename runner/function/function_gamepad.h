// The gamepad built-ins: 29 functions that address a pad by slot index (io/gamepad.h) and
// a button or axis by a raw index or a standard-layout constant (0x8001..0x8014). Also the
// mapping database's loading at registration, each source hiding the rows of the ones before
// it for the same device: the runner's own table, every mapping SDL knows, every line of
// SDL_GAMECONTROLLERCONFIG, the files named by SDL_GAMECONTROLLERCONFIG_FILE and
// RUNNER_GAMECONTROLLERDB, and "gamecontrollerdb.txt" from the save area or the bundle.
#pragma once

// Adds the built-ins in table order, then loads the mapping database.
void Gamepad_Register();
