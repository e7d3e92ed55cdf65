// The compiled game: its tables for the runner (install with CompiledCode_SetGame before the
// data file is loaded; the data file's code entries come from the same names.def).
#pragma once

#include "code/code.h"

// Fills the descriptor with the game's name records and compiled-function table.
void Game_CompiledCodeInit(CompiledCodeInfo* info);
// The game's compiled-function table and its length, in code-index order.
const CompiledFunctionEntry* Game_GetFunctionTable(int32_t* count);
// Every name record of the game (globals, members, built-ins, script references), ids back
// to -1, for a second load in the same process.
void Game_ResetNameRecords();
