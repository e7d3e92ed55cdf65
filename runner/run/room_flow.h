// The game's life through its rooms: starting the game and its first room, acting on the
// pending room change after each frame, starting a room (built from its stored definition,
// or a persistent room taken back), ending a room (its end events and the carry of
// persistent instances into the next room), and ending the game.
//
// Main thread only; called from the start-up and, after each frame, from the frame loop.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct CRoom;

// The run-time rooms by room index: the current room and the persistent rooms kept from
// earlier visits; a slot is null for a room that is not kept.
extern std::vector<std::unique_ptr<CRoom>> g_LiveRooms;

// Once after the game data is prepared: starts the game (Run_Init) unless it runs already,
// then readies the frame clock and logs the main-loop banner.
void Run_Start();
// Game initialisation and the first room; used by Run_Start and by a restart.
void Run_Init();
// Ends the game: the last room ends with the game-end events, every live room is freed.
void Run_End();
// Acts on the pending room change; true when the game ends (the frame stops).
bool HandleRoomChange();
// Ends the current room and starts room index.
void SwitchRoom(int32_t index);
// Starts room index (first: the first room of a game or of a restart). A room that does
// not exist is refused with an error on the debug console and the game ends (-400).
void StartRoom(int32_t index, bool first);
// Ends the current room; gameEnd adds the Game End and persistent Clean Up events.
void EndRoom(bool gameEnd);
// The game-preparation step of the start-up: built-in variables and draw settings.
bool Game_Prepare();
// Shutdown: frees the persistent instances still carried.
void Run_FreePersistentInstances();
