// The "Game" group of built-ins: the registrar that adds the instance, collision, movement,
// path, room and game-flow built-ins in their fixed order, and the room and game-flow
// handlers themselves (room_goto and friends, game_end, game_restart, sleep, the scheduler
// resolution and the transition stubs). Room changes only record the room-change code;
// the frame acts on it.
//
// Main thread only.
#pragma once

#include "code/object.h"

struct RValue;

// Adds the "Game.." group to the built-in table in its fixed order.
void Game_RegisterFunctions();

// game_end for compiled code: with an argument the exit code is set from it; the game-end
// scripts run once and the game ends after the frame.
void Game_EndFromArgs(int argc, RValue* args);

// The form of every handler here: BuiltinHandler without the pointer.
using GameHandler = void(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);

GameHandler F_RoomGoto, F_RoomGotoNext, F_RoomGotoPrevious, F_RoomRestart, F_RoomNext, F_RoomPrevious,
    F_GameEnd, F_GameRestart, F_Sleep, F_SchedulerResolutionSet, F_SchedulerResolutionGet, F_TransitionStub;
