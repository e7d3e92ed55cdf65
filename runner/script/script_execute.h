// Binding and running scripts: Script_Prepare binds every script to its compiled function
// and runs the game's global initialisation code; Script_Execute runs one script with
// self, other and arguments (the script_execute built-ins, timeline moments, camera and
// layer scripts, extension initialisation and finalisation). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct QBObjectBase;
struct RValue;

// The code ids of the GLOB chunk, in order: the global initialisation code Script_Prepare
// runs (set by the loader before Script_Prepare).
void Script_SetGlobalInitCodes(std::vector<int32_t> codeIds);
// The room-change test Script_Prepare consults between global-init codes: it stops when
// the test says the game's end was requested (room-change code -100). Installed by the
// frame loop; null: never.
void Script_SetGameEndCheck(bool (*gameEndRequested)());

// Binds every script in index order, then runs each global-init code (made and kept as a
// code record) with the global struct as self and other, unless the game's end was
// requested meanwhile. A script without compiled function raises "COMPILATION ERROR in
// Script: %s\n%s" (its name, the reason) and gives false. Script errors of the global-init
// code pass through as QBQVLException.
bool Script_Prepare();

// Runs the script of index (or script reference, 100000 taken off) with self, other and
// argc arguments from args (null: none) into result (null: the result is dropped). False
// for an index without script, and for a script that is not bound (then the last-error
// text becomes "In script %s:\n%s"). The arguments are the current script arguments for
// the call, the caller's are current again after it. Script errors pass through as
// QBQVLException.
bool Script_Execute(int32_t indexOrRef, QBObjectBase* self, QBObjectBase* other, int32_t argc, RValue* result,
                    RValue* args);
